// A test desktop whose user-interface thread owns one full-screen owner window holding a
// container (child id 30, the way the program makes its directory windows). The owner records
// the container's notifications, each with the edit field's text at that moment; a test can
// hook a function into one notification (to re-enter the container from the owner's handler).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/control_class.h"
#include "core/geometry.h"
#include "pmapi.h"
#include "support/desk_fixture.h"

namespace cnr_test {

// The program's record layout, smaller: the header, then the fields the columns show.
struct Item {
  MINIRECORDCORE rc;
  ULONG cbFile;
  CDATE date;
  CTIME time;
  LONG pos;
  char name[64];
};

struct Note {
  USHORT code = 0;
  PRECORDCORE rec = nullptr;
  PFIELDINFO field = nullptr;
  ULONG fKey = 0;
  std::string editText;  // CID_MLE's text when the notification arrived ("" without a field)
  bool hadField = false;
};

// The container fills the screen above the hint row: kCols x kRows cells at the top left of a
// screen one row taller.
class CnrDesk : public test_support::DeskFixture {
 protected:
  static constexpr int kCols = 40;
  static constexpr int kRows = 12;
  static constexpr int kScreenRows = kRows + 1;
  static constexpr ULONG kCnrId = 30;

  explicit CnrDesk(ULONG style = CCS_MINIRECORDCORE | CCS_EXTENDSEL);
  void SetUp() override;
  void TearDown() override;

  // Runs fn on the UI thread (support/desk_fixture.h); with waitIdle false (another thread is
  // busy on purpose) without waiting for the desktop to settle.
  void Ui(const std::function<void()>& fn, bool waitIdle = true) {
    DeskFixture::Ui(fn, waitIdle ? Wait::Settled : Wait::JustRun);
  }
  // A second container, on the UI thread, beside the first (not visible).
  HWND MakeContainer(ULONG style);

  // ---- on the UI thread
  Item* Alloc(HWND cnr, const char* name);
  // Allocates and inserts one record at the end of `parent`'s children.
  Item* Add(const char* name, Item* parent = nullptr, HWND cnr = NULLHANDLE);
  void Insert(HWND cnr, Item* rec, Item* parent, PRECORDCORE order = (PRECORDCORE)CMA_END);
  MRESULT Query(HWND cnr, void* rec, USHORT cmd);
  void SetView(ULONG flWindowAttr, PSZ title = nullptr);
  // Five columns like the program's details view.
  void AddColumns();

  // ---- from the test thread
  std::vector<Note> Notes();
  std::vector<USHORT> Codes();
  void ClearNotes();
  // Key messages the container passed on to its parent, the owner.
  int OwnerChars();
  // Runs on the UI thread inside the owner's handler of that notification, once.
  void HookOnce(USHORT code, std::function<void(const Note&)> fn);
  std::string Row(int row) { return desk.Row(row); }
  // The names of the records with emphasis `attr` (CM_QUERYRECORDEMPHASIS), in item order, each
  // followed by `sep`.
  std::string NamesWith(ULONG attr, const char* sep = "");

  std::shared_ptr<struct Log> log_;  // what the owner saw; guarded by its own mutex
  ULONG style_;
  HWND owner = NULLHANDLE;  // owner() of the fixture
  HWND cnr = NULLHANDLE;
  PFIELDINFO nameColumn = nullptr;
};

// A CnrDesk whose containers draw their glyphs in the plain set that golden screens use
// (SetGlyphSet(0)), whatever the terminal would have.
class GlyphCnrDesk : public CnrDesk {
 protected:
  using CnrDesk::CnrDesk;
  void SetUp() override;
  void TearDown() override;
};

}  // namespace cnr_test
