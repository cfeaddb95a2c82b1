// Find as you type in the container: printable characters move the cursor to the next record
// whose name begins with them (in the view's order, wrapping, case-insensitively, by the
// characters the screen shows); a pause, a cursor key or a click starts a new search, Backspace
// shortens it, and Space (the tree's + and -) keeps its meaning at the start of a search. Time
// passes through the desktop's clock, never by sleeping.
#include "controls/container/container_find.h"

#include <chrono>
#include <functional>
#include <string>

#include "container_harness.h"
#include "controls/container/container.h"

namespace cnr_test {
namespace {

using std::chrono::milliseconds;

class ContainerFind : public GlyphCnrDesk {
 protected:
  void Fill(std::initializer_list<const char*> names, ULONG view) {
    Ui([&] {
      for (const char* n : names) Add(n);
      SetView(view);
      WinSetFocus(HWND_DESKTOP, cnr);
    });
  }
  std::string Cursored() { return Names(CRA_CURSORED); }
  std::string Selected() { return Names(CRA_SELECTED); }
  // The names of the records with `attr` in item order, each followed by "|".
  std::string Names(ULONG attr) { return NamesWith(attr, "|"); }
  std::string FindText() {
    std::string t;
    Ui([&] { t = plat::cnr::ContainerFindText(cnr); });
    return t;
  }
  void Type(const char* utf8) {
    desk.Type(utf8);
    ASSERT_TRUE(desk.WaitIdle());
  }
  void Key(USHORT vk, USHORT kc = 0) {
    desk.Key(vk, kc);
    ASSERT_TRUE(desk.WaitIdle());
  }
  // The user waits longer than the pause that ends a search (or, with `ms`, that long).
  static void Pause(milliseconds ms = plat::cnr::kFindPause + milliseconds(100)) {
    plat::testing::AdvanceClock(ms);
  }

  struct Step {
    const char* what;
    std::function<void()> act;
    const char* cursored;
    const char* findText;
  };
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      s.act();
      EXPECT_EQ(Cursored(), std::string(s.cursored) + "|") << s.what;
      EXPECT_EQ(FindText(), s.findText) << s.what;
    }
  }
};

// "e\xCC\x81cole" is "école" written with a combining accent: the screen shows it as "école".
TEST_F(ContainerFind, TypedCharactersFindTheNextNameThatBeginsWithThem) {
  Fill({"apple", "Banana", "apricot", "eclair",
        "e\xCC\x81"
        "cole",
        "cherry", "date fruit", "date", "\xC3\x84rger"},
       CV_TEXT);
  Run({
      {"a letter of another case", [&] { Type("b"); }, "Banana", "b"},
      {"a pause shorter than a second goes on with the search",
       [&] {
         Pause(plat::cnr::kFindPause - milliseconds(100));
         Type("A");
       },
       "Banana", "bA"},
      {"after a pause a new search starts after the cursor",
       [&] {
         Pause();
         Type("a");
       },
       "apricot", "a"},
      {"no name begins so: the cursor stays, the text is kept", [&] { Type("x"); }, "apricot",
       "ax"},
      {"Backspace shortens the search", [&] { Key(VK_BACKSPACE); }, "apricot", "a"},
      {"a longer search keeps a record that still matches", [&] { Type("p"); }, "apricot", "ap"},
      {"and wraps round to the first records", [&] { Type("p"); }, "apple", "app"},
      {"an accented capital finds the name drawn with it, not the bare letter",
       [&] {
         Pause();
         Type("\xC3\x89");  // É
       },
       "e\xCC\x81"
       "cole",
       "\xC3\x89"},
      {"the bare letter passes over the accented name and wraps to the one without",
       [&] {
         Pause();
         Type("e");
       },
       "eclair", "e"},
      {"again: the one after is accented, so the search comes round to the same",
       [&] {
         Pause();
         Type("e");
       },
       "eclair", "e"},
      {"a small accented letter finds the capital one",
       [&] {
         Pause();
         Type("\xC3\xA4");  // ä
       },
       "\xC3\x84rger", "\xC3\xA4"},
      {"Space within a search is typed",
       [&] {
         Pause();
         Type("date ");
       },
       "date fruit", "date "},
      {"a cursor key ends the search", [&] { Key(VK_DOWN); }, "date", ""},
      {"a click ends it too",
       [&] {
         Type("c");
         ASSERT_EQ(Cursored(), "cherry|");
         desk.Click(1, 0);
         ASSERT_TRUE(desk.WaitIdle());
         Type("h");
       },
       "apple", "h"},
  });
}

// What is being searched shows at the start of the hint row, and goes when the search ends: by a
// pause (at the container's next paint), by Backspace emptying it, by another key.
TEST_F(ContainerFind, TheHintRowShowsWhatIsBeingSearched) {
  Fill({"apple", "banana", "cherry"}, CV_TEXT);
  auto hintRow = [&] { return Row(kScreenRows - 1); };
  ASSERT_EQ(hintRow().find("Find:"), std::string::npos) << hintRow();
  Type("ba");
  EXPECT_EQ(hintRow().rfind("Find: ba", 0), 0u) << hintRow();
  Key(VK_BACKSPACE);
  EXPECT_EQ(hintRow().rfind("Find: b", 0), 0u) << hintRow();
  Key(VK_BACKSPACE);
  EXPECT_EQ(hintRow().find("Find:"), std::string::npos) << "emptied: " << hintRow();
  Type("c");
  EXPECT_EQ(hintRow().rfind("Find: c", 0), 0u) << hintRow();
  Pause();
  Ui([&] { WinInvalidateRect(cnr, nullptr, FALSE); });  // the container's next paint
  EXPECT_EQ(hintRow().find("Find:"), std::string::npos) << "after the pause: " << hintRow();
  Type("a");
  Key(VK_DOWN);
  EXPECT_EQ(hintRow().find("Find:"), std::string::npos) << "after a cursor key: " << hintRow();
}

// Space selects at the start of a search (and is typed within one); a search that a pause, a
// cursor key or Backspace ended gives it its meaning back at once. Backspace with no search on
// is no key of the container's.
TEST_F(ContainerFind, SpaceKeepsItsMeaningAtTheStartOfASearch) {
  Fill({"alpha", "beta", "beta gamma", "delta"}, CV_TEXT);
  Type("b");
  EXPECT_EQ(Selected(), "beta|");
  Key(VK_DOWN, KC_CTRL);  // ends the search; the cursor moves without selecting
  Key(VK_SPACE);
  EXPECT_EQ(Selected(), "beta|beta gamma|") << "Space after a cursor key selects";
  EXPECT_EQ(FindText(), "");

  Type("d");
  Pause();
  Key(VK_SPACE);
  EXPECT_EQ(Selected(), "delta|") << "Space after a pause selects";

  Type("d");  // a new search, from delta round to delta
  Key(VK_BACKSPACE);
  EXPECT_EQ(FindText(), "");
  Key(VK_UP, KC_CTRL);
  Key(VK_SPACE);
  EXPECT_EQ(Selected(), "beta gamma|delta|") << "a search Backspace emptied is over: Space selects";

  const int before = OwnerChars();
  Key(VK_BACKSPACE);
  EXPECT_EQ(OwnerChars(), before + 1) << "Backspace with no search goes to the owner";
  Type("b");
  Key(VK_F5);  // a key the container passes on ends the search too
  Key(VK_SPACE);
  EXPECT_EQ(FindText(), "");
  EXPECT_EQ(Cursored(), "beta|");
}

// In the tree view + and - expand and collapse at the start of a search and are typed within
// one; the search goes through the records the tree shows, in their order.
TEST_F(ContainerFind, TreeKeysKeepTheirMeaningAtTheStartAndSearchTheShownRecords) {
  Item* top = nullptr;
  Ui([&] {
    top = Add("a-top");
    Add("a-kid", top);
    Add("b-next");
    SetView(CV_TREE | CV_ICON);
    WinSetFocus(HWND_DESKTOP, cnr);
  });
  desk.Char(U'+');
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_NE(Row(1).find("a-kid"), std::string::npos) << "+ expanded a-top\n" << desk.ScreenText();
  Type("a-k");
  EXPECT_EQ(Cursored(), "a-kid|") << "- within a search is typed";
  EXPECT_EQ(FindText(), "a-k");
  Pause();
  Key(VK_HOME);
  desk.Char(U'-');
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Row(1).find("a-kid"), std::string::npos) << "- collapsed a-top\n" << desk.ScreenText();
  Type("a");
  EXPECT_EQ(Cursored(), "a-top|") << "the hidden child is not searched";
}

}  // namespace
}  // namespace cnr_test
