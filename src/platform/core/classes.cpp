// Window classes: one table for the process. The program's classes are registered by name; the
// platform's built-in controls are system classes named "#1", "#37" and so on. Registering a
// program class again replaces its procedure and style for windows created afterwards (a test
// process starts the program many times); a system class cannot be replaced by the program.
#include <map>

#include "core/core.h"
#include "internal/guarded.h"

namespace plat::core {
namespace {

using ClassTable = std::map<std::string, WindowClass, std::less<>>;

Guarded<ClassTable>& ClassState() { return NeverDestroyed<Guarded<ClassTable>>(); }

BOOL Register(PCSZ name, PFNWP pfn, ULONG style, ULONG cb, bool system,
              AnyThreadProc anyThread = nullptr) {
  if (!name || !*name || !pfn) return Fail(PMERR_INVALID_PARAMETER, FALSE);
  auto classes = ClassState().Lock();
  auto it = classes->find(std::string_view(name));
  if (it != classes->end() && it->second.system && !system) {
    return Fail(PMERR_CLASS_EXISTS, FALSE);
  }
  (*classes)[name] = WindowClass{name, pfn, anyThread, style, cb, system};
  return TRUE;
}

}  // namespace

bool LookupClass(PCSZ name, WindowClass* out) {
  if (!name) return false;
  auto classes = ClassState().Lock();
  auto it = classes->find(std::string_view(name));
  if (it == classes->end()) return false;
  *out = it->second;
  return true;
}

}  // namespace plat::core

namespace plat {

BOOL RegisterSystemClass(PCSZ pszClassName, PFNWP pfn, ULONG flStyle, ULONG cbWindowData,
                         AnyThreadProc anyThread) {
  return core::Register(pszClassName, pfn, flStyle, cbWindowData, true, anyThread);
}

}  // namespace plat

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData) {
  using namespace plat::core;
  if (!FindAnchor(hab)) return Fail(PMERR_INVALID_HAB, FALSE);
  if (plat::FailpointHit("WinRegisterClass")) return FALSE;
  return Register(pszClassName, pfnWndProc, flStyle, cbWindowData, false);
}
