/*
 * Keeps one process-wide, locked list of pointers to script tables and answers look-ups by walking
 * it from the oldest registration on. The first match wins, so an earlier script hides a later
 * one's equal id. Results point straight into the registered tables, which must therefore outlive
 * every use.
 */
#include "resources/runtime/resource_table.h"

#include <cstdio>
#include <vector>

#include "internal/guarded.h"

namespace plat::resources {
namespace {

// Every registered script, in registration order.
using Scripts = std::vector<const ScriptDef*>;

// Built on first use, so that scripts registering during static initialisation find it ready
// whatever the order of initialisation between sources.
Guarded<Scripts>& ResourceState() { return NeverDestroyed<Guarded<Scripts>>(); }

const MenuDef* MenuIn(const ScriptDef& s, ULONG id) {
  for (size_t i = 0; i < s.menuCount; ++i) {
    if (s.menus[i].id == id) return &s.menus[i];
  }
  return nullptr;
}

const IconDef* IconIn(const ScriptDef& s, ULONG id) {
  for (size_t i = 0; i < s.iconCount; ++i) {
    if (s.icons[i].id == id) return &s.icons[i];
  }
  return nullptr;
}

}  // namespace

bool RegisterScript(const ScriptDef& script) {
  auto scripts = ResourceState().Lock();
  // Runs before the script joins the list, so it is never compared with itself. An id given twice
  // within one script goes unreported, and the first entry is used.
  for (const ScriptDef* earlier : *scripts) {
    for (size_t i = 0; i < script.menuCount; ++i) {
      if (MenuIn(*earlier, script.menus[i].id)) {
        std::fprintf(stderr, "%s: menu %lu is already given by %s; that one is used\n",
                     script.source, static_cast<unsigned long>(script.menus[i].id),
                     earlier->source);
      }
    }
    for (size_t i = 0; i < script.iconCount; ++i) {
      if (IconIn(*earlier, script.icons[i].id)) {
        std::fprintf(stderr, "%s: icon %lu is already given by %s; that one is used\n",
                     script.source, static_cast<unsigned long>(script.icons[i].id),
                     earlier->source);
      }
    }
  }
  // Added whole even after a clash: its other ids must still be found.
  scripts->push_back(&script);
  return true;
}

const MenuDef* FindMenu(HMODULE hmod, ULONG id) {
  // Any other module finds nothing, and the lock isn't taken.
  if (hmod != NULLHANDLE) return nullptr;
  auto scripts = ResourceState().Lock();
  for (const ScriptDef* s : *scripts) {
    if (const MenuDef* m = MenuIn(*s, id)) return m;
  }
  return nullptr;
}

const IconDef* FindIcon(HMODULE hmod, ULONG id) {
  if (hmod != NULLHANDLE) return nullptr;
  auto scripts = ResourceState().Lock();
  for (const ScriptDef* s : *scripts) {
    if (const IconDef* i = IconIn(*s, id)) return i;
  }
  return nullptr;
}

}  // namespace plat::resources
