// A test desktop whose user-interface thread owns one full-screen window, the owner. The owner
// records the WM_CONTROL notifications it is sent (with the sender's text at that moment) and
// the mouse clicks it gets. Code that must run on the user-interface thread goes through Ui()
// (waits until the input given so far is handled, then runs fn there and waits for it) or
// UiAsync() (does not wait: for calls such as WinMessageBox that block).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pmapi.h"
#include "test_desktop.h"

namespace ownerdesk {

struct Notice {
  USHORT id = 0;
  USHORT code = 0;
  HWND from = NULLHANDLE;
  std::string text;  // the sender's window text when the notice arrived
  bool operator==(const Notice&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Notice& n);

class OwnerDesk : public ::testing::Test {
 protected:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  OwnerDesk();
  ~OwnerDesk() override;

  void Ui(const std::function<void()>& fn);
  template <class T>
  T UiGet(const std::function<T()>& fn) {
    T value{};
    Ui([&] { value = fn(); });
    return value;
  }
  // Posts fn to the user-interface thread and returns at once. fn must stay valid until it ran.
  void UiAsync(std::function<void()>* fn);

  std::vector<Notice> Notices();  // after the desktop has settled
  int Clicks();                   // button-1 presses the owner got

  // Where a text stands on the screen (the first match).
  bool Find(std::u32string_view text, int* col, int* row);
  plat::Cell CellAt(int col, int row);

  // The window text of any window (read on the user-interface thread).
  std::string TextOf(HWND hwnd);

  HWND owner() const { return owner_; }
  plat::testing::TestDesktop desk{kCols, kRows};

 private:
  HWND jobs_ = NULLHANDLE;  // the user-interface thread's job window
  HWND owner_ = NULLHANDLE;
};

}  // namespace ownerdesk
