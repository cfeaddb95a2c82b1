// Direct editing: the edit field over the record's real text, CN_BEGINEDIT, then on Enter
// CN_REALLOCPSZ and CN_ENDEDIT while the field still holds the typed text, the field gone
// afterwards and the record's text untouched by the control; Esc cancels silently. The owner's
// CN_ENDEDIT handler may re-enter the container, remove the record, or open a message box.
#include "container_harness.h"
#include "controls/container/container.h"
#include "controls/container/container_record.h"
#include "kernel/names.h"

namespace cnr_test {
namespace {

class ContainerEdit : public CnrDesk {
 protected:
  void SetUp() override {
    plat::cnr::SetGlyphSet(0);
    CnrDesk::SetUp();
    Ui([&] {
      alpha = Add("alpha");
      beta = Add("beta");
      SetView(CV_TEXT);
    });
  }
  void TearDown() override {
    CnrDesk::TearDown();
    plat::cnr::SetGlyphSet(-1);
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
