// Direct editing: the edit field over the record's real text, CN_BEGINEDIT, then on Enter
// CN_REALLOCPSZ and CN_ENDEDIT while the field still holds the typed text, the field gone
// afterwards and the record's text untouched by the control; Esc cancels silently. The owner's
// CN_ENDEDIT handler may re-enter the container, remove the record, or open a message box.
#include <atomic>
#include <future>
#include <thread>

#include "container_harness.h"
#include "controls/container/container.h"
#include "controls/container/container_record.h"
#include "controls/msgbox/open_boxes.h"
#include "kernel/names.h"
#include "support/ui_jobs.h"

namespace cnr_test {
namespace {

// A thread of the window system besides the container's: it runs jobs (support/ui_jobs.h) and
// its messages until it is destroyed, as a population thread or another program's thread does.
class OtherThread {
 public:
  OtherThread() {
    std::promise<HWND> ready;
    std::future<HWND> jobs = ready.get_future();
    thread_ = std::thread([&ready] {
      const HAB hab = WinInitialize(0);
      const HMQ hmq = WinCreateMsgQueue(hab, 0);
      const HWND jobWindow = test_support::MakeJobWindow(hab);
      ready.set_value(jobWindow);
      QMSG qmsg;
      while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
      WinDestroyWindow(jobWindow);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    jobs_ = jobs.get();
  }
  ~OtherThread() {
    WinPostMsg(jobs_, WM_QUIT, MPVOID, MPVOID);
    thread_.join();
  }
  OtherThread(const OtherThread&) = delete;
  OtherThread& operator=(const OtherThread&) = delete;
  // Runs fn there without waiting (a message box blocks its thread until it is answered).
  void Post(std::function<void()> fn) { ASSERT_TRUE(test_support::PostJob(jobs_, std::move(fn))); }
  void Run(std::function<void()> fn) { ASSERT_TRUE(test_support::RunJob(jobs_, std::move(fn))); }

 private:
  std::thread thread_;
  HWND jobs_ = NULLHANDLE;
};

class ContainerEdit : public GlyphCnrDesk {
 protected:
  void SetUp() override {
    GlyphCnrDesk::SetUp();
    Ui([&] {
      alpha = Add("alpha");
      beta = Add("beta");
      SetView(CV_TEXT);
    });
  }
  HWND Field() {
    HWND f = NULLHANDLE;
    Ui([&] { f = WinWindowFromID(cnr, CID_MLE); });
    return f;
  }
  // Clicks beta (cursor and focus) and presses F2.
  void StartOnBeta() {
    desk.Click(1, 1);
    ASSERT_TRUE(desk.WaitIdle());
    ClearNotes();
    desk.Key(VK_F2);
    ASSERT_TRUE(desk.WaitIdle());
  }
  Item* alpha = nullptr;
  Item* beta = nullptr;
};

TEST_F(ContainerEdit, EnterEndsTheEditWithReallocThenEndWhileTheFieldHoldsTheText) {
  StartOnBeta();
  const HWND field = Field();
  ASSERT_NE(field, NULLHANDLE);
  ULONG style = 0;
  HWND focus = NULLHANDLE;
  Ui([&] {
    style = WinQueryWindowULong(field, QWL_STYLE);
    focus = WinQueryFocus(HWND_DESKTOP);
  });
  EXPECT_TRUE(style & MLS_DISABLEUNDO);
  EXPECT_EQ(focus, field);
  auto notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, CN_BEGINEDIT);
  EXPECT_EQ(notes[0].rec, reinterpret_cast<PRECORDCORE>(beta));
  EXPECT_EQ(notes[0].field, nullptr) << "no column outside the details view";
  EXPECT_EQ(notes[0].editText, "beta") << "the record's real text";

  desk.Key(VK_END);
  desk.Type("2");
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitIdle());
  notes = Notes();
  ASSERT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
  EXPECT_EQ(notes[2].editText, "beta2") << "the field still holds the typed text at CN_ENDEDIT";
  EXPECT_EQ(notes[2].rec, reinterpret_cast<PRECORDCORE>(beta));
  EXPECT_EQ(Field(), NULLHANDLE) << "the field is destroyed afterwards";
  EXPECT_STREQ(beta->name, "beta") << "the control never renames: CN_REALLOCPSZ was refused";
  EXPECT_EQ(Row(1).substr(0, 5), "beta ");
}

TEST_F(ContainerEdit, TheFieldStartsFromTheRealBytesOfAHostileName) {
  static char hostile[] = "b\x1b[31m\xff";
  Ui([&] { beta->rc.pszIcon = hostile; });
  StartOnBeta();
  auto notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].editText, hostile) << "never the placeholders shown on screen";
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
}

TEST_F(ContainerEdit, AHostBackslashAndTypedSeparatorsComeBackAsTheyWere) {
  // On screen both are "\\"; in the text the host name's backslash stays its stand-in, and a
  // typed "\\" or "/" stays the separator it is, so the owner can refuse it.
  static std::string name = std::string("a") + plat::kBackslashStandInUtf8 + "b";
  Ui([&] { beta->rc.pszIcon = name.data(); });
  StartOnBeta();
  desk.Type("\\/");
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitIdle());
  const auto notes = Notes();
  ASSERT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
  EXPECT_EQ(notes[0].editText, name);
  EXPECT_EQ(notes[2].editText, name + "\\/");
}

TEST_F(ContainerEdit, EscCancelsWithoutNotifications) {
  StartOnBeta();
  desk.Type("zzz");
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT}));
  EXPECT_EQ(Field(), NULLHANDLE);
  HWND focus = NULLHANDLE;
  Ui([&] { focus = WinQueryFocus(HWND_DESKTOP); });
  EXPECT_EQ(focus, cnr) << "the focus comes back to the container";
  EXPECT_STREQ(beta->name, "beta");
}

TEST_F(ContainerEdit, LosingTheFocusEndsTheEditLikeEnter) {
  StartOnBeta();
  desk.Type("!");
  desk.Click(1, 0);  // on alpha: the container takes the focus back
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
  EXPECT_EQ(Field(), NULLHANDLE);
}

// A window the user did not choose takes the focus while a name is typed: a report's box from
// a population thread or from the container's own thread, or a window that another thread opens
// and puts the focus on. The edit is not ended (a half-typed name would be handed on); the field
// keeps its text and has the focus again when that window goes, and Enter ends the edit with
// the whole name.
TEST_F(ContainerEdit, AWindowTakingTheFocusUnaskedLeavesTheEditOpenAndGivesTheFocusBack) {
  OtherThread other;
  HWND peerWindow = NULLHANDLE;
  const struct {
    const char* what;
    std::function<void()> open;
    std::function<void()> close;
  } cases[] = {
      {"a box of another thread",
       [&] { other.Post([] { WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "report", "T", 1, 0); }); },
       [&] { desk.Key(VK_ENTER); }},
      {"a box of the container's own thread",
       [&] {
         ASSERT_TRUE(test_support::PostJob(
             jobs(), [this] { WinMessageBox(HWND_DESKTOP, owner, "report", "T", 1, 0); }));
       },
       [&] { desk.Key(VK_ENTER); }},
      {"a window another thread opens with the focus",
       [&] {
         other.Run([&] {
           peerWindow = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "peer", WS_VISIBLE, 0, 0, 80, 32,
                                        NULLHANDLE, HWND_TOP, 7, nullptr, nullptr);
           WinSetFocus(HWND_DESKTOP, peerWindow);
         });
       },
       [&] { other.Run([&] { WinDestroyWindow(peerWindow); }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartOnBeta();
    const HWND field = Field();
    ASSERT_NE(field, NULLHANDLE);
    desk.Key(VK_END);
    desk.Type("-ha");
    ASSERT_TRUE(desk.WaitIdle());
    c.open();
    ASSERT_TRUE(desk.WaitFor([&] { return WinQueryFocus(HWND_DESKTOP) != field; }));
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT})) << "the edit goes on";
    EXPECT_EQ(Field(), field);
    c.close();
    ASSERT_TRUE(desk.WaitFor([] { return plat::OpenMessageBoxes().empty(); }));
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field) << "the focus is back in the field";
    desk.Type("lf");
    desk.Key(VK_ENTER);
    ASSERT_TRUE(desk.WaitIdle());
    const auto notes = Notes();
    ASSERT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
    EXPECT_EQ(notes[2].editText, "beta-half") << "the whole name, typed before and after";
    EXPECT_EQ(Field(), NULLHANDLE);
  }
}

// While a report's box has the focus the user's own choice still ends the edit: a click in
// the container ends it as Enter does, and the box stays until it is answered.
TEST_F(ContainerEdit, AClickElsewhereWhileABoxIsUpEndsTheEdit) {
  OtherThread other;
  StartOnBeta();
  desk.Type("!");
  other.Post([] { WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "report", "T", 1, 0); });
  ASSERT_TRUE(desk.WaitFor([] { return !plat::OpenMessageBoxes().empty(); }));
  ASSERT_TRUE(desk.WaitIdle());
  desk.Click(1, 0);  // on alpha, beside the box
  ASSERT_TRUE(desk.WaitIdle());
  const auto notes = Notes();
  ASSERT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
  EXPECT_EQ(notes[2].editText, "beta!");
  EXPECT_EQ(Field(), NULLHANDLE);
  EXPECT_EQ(plat::OpenMessageBoxes().size(), 1u);
  EXPECT_TRUE(desk.DismissMessageBox());
  ASSERT_TRUE(desk.WaitFor([] { return plat::OpenMessageBoxes().empty(); }));
}

TEST_F(ContainerEdit, AnEndEditHandlerMayReenterAndRemoveTheRecord) {
  const size_t live = plat::cnr::LiveRecords();
  StartOnBeta();
  HookOnce(CN_ENDEDIT, [this](const Note& n) {
    PRECORDCORE list[] = {n.rec};
    WinSendMsg(cnr, CM_INVALIDATERECORD, MPFROMP(list), MPFROM2SHORT(1, CMA_TEXTCHANGED));
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(list), MPFROM2SHORT(1, CMA_FREE));
  });
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
  EXPECT_EQ(Field(), NULLHANDLE);
  EXPECT_EQ(plat::cnr::LiveRecords(), live - 1) << "freed once, after the edit let go of it";
  EXPECT_EQ(Row(1).substr(0, 4), "    ");
}

TEST_F(ContainerEdit, AnEndEditHandlerMayOpenAMessageBox) {
  StartOnBeta();
  HookOnce(CN_ENDEDIT, [this](const Note&) {
    WinMessageBox(HWND_DESKTOP, owner, "renamed", "TEST", 0, MB_OK | MB_MOVEABLE);
  });
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitFor([&] { return desk.MessageBoxes().size() == 1; }));
  EXPECT_TRUE(desk.DismissMessageBox());
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Codes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}))
      << "the box taking the focus does not end the edit a second time";
  EXPECT_EQ(Field(), NULLHANDLE);
}

class ContainerEditDetails : public ContainerEdit {
 protected:
  void SetUp() override {
    ContainerEdit::SetUp();
    Ui([&] {
      AddColumns();
      SetView(CV_DETAIL | CA_DETAILSVIEWTITLES);
    });
  }
};

TEST_F(ContainerEditDetails, AltClickEditsTheTextCellAndOtherColumnsDoNotStart) {
  // Row 3 is beta (headings, their separator, alpha); column 6 lies in "Name", 20 in "Size".
  desk.Click(20, 3, 1, KC_ALT);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Field(), NULLHANDLE) << "a numeric column is not edited";
  desk.Click(6, 3, 1, KC_ALT);
  ASSERT_TRUE(desk.WaitIdle());
  ASSERT_NE(Field(), NULLHANDLE);
  auto notes = Notes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().code, CN_BEGINEDIT);
  EXPECT_EQ(notes.back().field, nameColumn);
  EXPECT_EQ(notes.back().rec, reinterpret_cast<PRECORDCORE>(beta));
  plat::CellRect r = plat::WindowScreenCells(Field());
  EXPECT_EQ(r.row, 3);
  EXPECT_EQ(r.col, 5) << "over the name cell";
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
}

}  // namespace
}  // namespace cnr_test
