// A test desktop whose user-interface thread owns one full-screen window, the owner. The owner
// records the WM_CONTROL notifications it gets (support/message_log.h, with the sender's text
// at that moment) and counts the mouse clicks it gets.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "pmapi.h"
#include "support/desk_fixture.h"
#include "support/message_log.h"

namespace ownerdesk {

using test_support::Arrival;

class OwnerDesk : public test_support::DeskTest<80, 25> {
 protected:
  OwnerDesk();

  // A notification as the owner records it: from the control `from` (whose text was `text`),
  // sent on the user-interface thread.
  Arrival Notice(USHORT id, USHORT code, HWND from, std::string text) const;
  // The notifications since the last call (after the desktop has settled) compared with want;
  // a mismatch prints everything the owner got.
  ::testing::AssertionResult Notified(const std::vector<Arrival>& want);
  int Clicks();  // button-1 presses the owner got

  // The window text of any window (read on the user-interface thread).
  std::string TextOf(HWND hwnd);
};

}  // namespace ownerdesk
