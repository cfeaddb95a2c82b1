// Every key and mouse action of the desktop, in one table: the help window (F1) shows it, the
// manual page and `talvero --help` are written from it, and a test holds README's key tables to
// it, so that none of them can say something the others do not.
//
// Plain data without any dependency: the build-time tool that writes the manual page compiles
// this file as it is.
#pragma once

#include <span>

namespace plat::help {

// One line of a key table: what to press (or do with the mouse) and what it does.
struct KeyRow {
  const char* keys;
  const char* does;
};

// A table with its heading, where README groups the keys: the desktop and its windows, a
// directory window's container, then menus, the edit field and message boxes.
struct KeyGroup {
  const char* heading;
  std::span<const KeyRow> rows;
};

std::span<const KeyGroup> KeyGroups();

}  // namespace plat::help
