// The resource script language: what a script holds once read, and the reader.
//
// A script declares menu templates and icons, close to the classic resource language:
//
//     CODEPAGE 850
//     #define IDM_VIEW_SUB 1100
//     MENU 1000
//     BEGIN
//       SUBMENU "~View    ", IDM_VIEW_SUB, MIS_TEXT
//       BEGIN
//         MENUITEM "~Icon", 1101, MIS_TEXT
//       END
//       MENUITEM SEPARATOR
//       MENUITEM "~Arrange", 1500, MIS_TEXT, MIA_DISABLED
//     END
//     ICON 1 "talvero.ico"
//
// Texts are kept byte for byte (trailing blanks too); "~" marks the mnemonic and is kept in the
// text for the menu to interpret. The reader stops at the first error and reports it as
// "file:line: error: message".
//
// Submenus nest at most kMaxSubmenuDepth deep (the menu's own block not counted).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::rc {

inline constexpr int kMaxSubmenuDepth = 64;

struct Item {
  std::string text;
  uint16_t id = 0;
  uint16_t style = 0;
  uint16_t attr = 0;
  std::vector<Item> children;  // only for SUBMENU (style has MIS_SUBMENU)
  int line = 0;                // where the item stands in the script
};

struct Menu {
  uint16_t id = 0;
  uint16_t codepage = 0;  // the CODEPAGE in force where the menu was declared; 0 if none
  std::vector<Item> items;
  int line = 0;
};

struct Icon {
  uint16_t id = 0;
  std::string name;  // the file name given, or empty for a named icon without a file
  int line = 0;
};

struct Script {
  std::vector<Menu> menus;
  std::vector<Icon> icons;
};

struct ParseResult {
  bool ok = false;
  Script script;
  std::string error;  // "file:line: error: message" when !ok
};

// Reads a whole script. `fileName` is used only in the error report.
ParseResult ParseScript(std::string_view text, std::string_view fileName);

// The C++ source that registers the script's resources with the runtime table when the program
// starts. `sourceName` is recorded with the table for diagnostics.
std::string EmitCpp(const Script& script, std::string_view sourceName);

}  // namespace plat::rc
