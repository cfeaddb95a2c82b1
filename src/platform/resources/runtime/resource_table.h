// The program's compiled resources at run time: menu templates and icons, registered by the
// C++ source that the resource compiler generates from a script (one static registration per
// script) and found by id. Module 0 (NULLHANDLE) is the program's own resources, the only
// module there is.
//
// The tables are constant data of the generated source; the registry only keeps pointers to
// them. The registry is guarded by its own mutex (registration runs during static
// initialisation, look-ups on any thread).
#pragma once

#include <cstddef>

#include "pmapi.h"

namespace plat::resources {

// One item of a menu template: a command, a separator or a submenu (its own items below it).
struct MenuItemDef {
  const char* text;  // UTF-8, exactly as the script gives it ("~" marks the mnemonic)
  USHORT id;
  USHORT style;              // MIS_*
  USHORT attr;               // MIA_*
  const MenuItemDef* items;  // submenu items, or nullptr
  size_t count;
};

struct MenuDef {
  ULONG id;
  USHORT codepage;  // the script's CODEPAGE for this menu, 0 if none was given
  const MenuItemDef* items;
  size_t count;
};

struct IconDef {
  ULONG id;
  const char* name;  // the file the script names, "" for a named icon without a file
};

struct ScriptDef {
  const char* source;  // the script's file name, for diagnostics
  const MenuDef* menus;
  size_t menuCount;
  const IconDef* icons;
  size_t iconCount;
};

// Adds a script's tables. An id that an earlier script already gave is reported on standard
// error and the earlier one stays. Returns true (so that a static initializer can call it).
bool RegisterScript(const ScriptDef& script);

// The menu template or icon with this id, or nullptr when the module has none.
const MenuDef* FindMenu(HMODULE hmod, ULONG id);
const IconDef* FindIcon(HMODULE hmod, ULONG id);

}  // namespace plat::resources
