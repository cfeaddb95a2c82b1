// File icons and system pointers. An icon here is only a handle that says what kind of entry
// it stands for; the container draws the kind (plat::IconKindOf).
//
// Shared icons are fixed handles, one per kind, valid for the whole run. Private copies
// (WinLoadFileIcon with fPrivate TRUE) get handles of their own, kept in one guarded table,
// IconState(), until WinFreeFileIcon releases them.
//
// The kind of an entry comes from the calling thread's most recent directory listing when that
// listing can answer for it (kernel/recent_listing.h), else from lstat.
#include "core/icons.h"

#include <sys/stat.h>

#include <map>
#include <string>

#include "core/last_error.h"
#include "internal/guarded.h"
#include "kernel/paths.h"
#include "kernel/recent_listing.h"
#include "pmapi.h"

namespace plat {
namespace {

constexpr HPOINTER kSharedBase = 0x7E000000;
constexpr HPOINTER kPrivateFirst = 0x7E010000;

constexpr IconKind kSharedKinds[] = {IconKind::Directory, IconKind::Executable, IconKind::Link,
                                     IconKind::File,      IconKind::Question,   IconKind::Program};

HPOINTER SharedIcon(IconKind kind) { return kSharedBase + static_cast<HPOINTER>(kind); }

struct PrivateIcons {
  std::map<HPOINTER, IconKind> icons;
  HPOINTER next = kPrivateFirst;
};

Guarded<PrivateIcons>& IconState() { return NeverDestroyed<Guarded<PrivateIcons>>(); }

HPOINTER NewPrivateIcon(IconKind kind) {
  auto p = IconState().Lock();
  HPOINTER h = 0;
  do {
    h = p->next++;
    if (p->next == 0) p->next = kPrivateFirst;
  } while (p->icons.count(h) != 0);
  p->icons[h] = kind;
  return h;
}

IconKind KindOfEntry(mode_t mode) {
  if (S_ISDIR(mode)) return IconKind::Directory;
  if (S_ISLNK(mode)) return IconKind::Link;
  if (S_ISREG(mode) && (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
    return IconKind::Executable;
  }
  return IconKind::File;  // regular files, FIFOs, sockets, devices
}

}  // namespace

IconKind IconKindOf(HPOINTER hptr) {
  for (IconKind k : kSharedKinds) {
    if (hptr == SharedIcon(k)) return k;
  }
  auto p = IconState().Lock();
  auto it = p->icons.find(hptr);
  return it == p->icons.end() ? IconKind::None : it->second;
}

}  // namespace plat

using plat::IconKind;

HPOINTER WinLoadFileIcon(PCSZ pszFileName, BOOL fPrivate) {
  if (plat::FailpointHit("WinLoadFileIcon")) return NULLHANDLE;
  mode_t mode = 0;
  // A scan asks the icon of each entry it has just listed, by its directory's path as the
  // search was given it: the listing answers without the path being translated.
  if (pszFileName != nullptr && plat::kernel::ListedModeOfKernelPath(pszFileName, &mode)) {
    const IconKind kind = plat::KindOfEntry(mode);
    return fPrivate ? plat::NewPrivateIcon(kind) : plat::SharedIcon(kind);
  }
  std::string host;
  if (!pszFileName || plat::kernel::HostPathFromKernel(pszFileName, &host) != NO_ERROR) {
    plat::SetLastError(PMERR_INVALID_PARAMETER);
    return NULLHANDLE;
  }
  if (!plat::kernel::ListedMode(host, &mode)) {
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) {
      // No icon and no dialog: the caller shows its own fallback.
      plat::SetLastError(PMERR_RESOURCE_NOT_FOUND);
      return NULLHANDLE;
    }
    mode = st.st_mode;
  }
  const IconKind kind = plat::KindOfEntry(mode);
  return fPrivate ? plat::NewPrivateIcon(kind) : plat::SharedIcon(kind);
}

BOOL WinFreeFileIcon(HPOINTER hptr) {
  if (plat::FailpointHit("WinFreeFileIcon")) return FALSE;
  for (IconKind k : plat::kSharedKinds) {
    if (hptr == plat::SharedIcon(k)) return TRUE;  // shared icons stay; freeing them is harmless
  }
  if (plat::IconState().Lock()->icons.erase(hptr) == 0) {
    plat::SetLastError(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad) {
  (void)fLoad;  // system pointers are shared; a "copy" is the same handle
  if (plat::FailpointHit("WinQuerySysPointer")) return NULLHANDLE;
  if (hwndDesktop != HWND_DESKTOP) {
    plat::SetLastError(PMERR_INVALID_HWND);
    return NULLHANDLE;
  }
  switch (iptr) {
    case SPTR_ICONQUESTION:
      return plat::SharedIcon(IconKind::Question);
    case SPTR_FILE:
      return plat::SharedIcon(IconKind::File);
    case SPTR_FOLDER:
      return plat::SharedIcon(IconKind::Directory);
    case SPTR_PROGRAM:
      return plat::SharedIcon(IconKind::Program);
    default:
      plat::SetLastError(PMERR_INVALID_PARAMETER);
      return NULLHANDLE;
  }
}
