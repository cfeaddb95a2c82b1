#include "resources/runtime/resource_table.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace plat::resources {
namespace {

// Every registered script, in registration order. Guarded by Registry::mutex.
struct Registry {
  std::mutex mutex;
  std::vector<const ScriptDef*> scripts;
};

// Built on first use, so that scripts registering during static initialisation find it ready
// whatever the order of initialisation between sources.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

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
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (const ScriptDef* earlier : r.scripts) {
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
  r.scripts.push_back(&script);
  return true;
}

const MenuDef* FindMenu(HMODULE hmod, ULONG id) {
  if (hmod != NULLHANDLE) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (const ScriptDef* s : r.scripts) {
    if (const MenuDef* m = MenuIn(*s, id)) return m;
  }
  return nullptr;
}

const IconDef* FindIcon(HMODULE hmod, ULONG id) {
  if (hmod != NULLHANDLE) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (const ScriptDef* s : r.scripts) {
    if (const IconDef* i = IconIn(*s, id)) return i;
  }
  return nullptr;
}

}  // namespace plat::resources
