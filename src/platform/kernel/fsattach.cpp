#include "kernel/fsattach.h"

#include <sys/vfs.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "internal/guarded.h"
#include "kernel/errors.h"
#include "pmapi.h"

namespace plat::kernel {
namespace {

struct FsName {
  unsigned long type;
  const char* name;
};

// statfs magic numbers (linux/magic.h and the file systems' own sources).
constexpr FsName kFsNames[] = {
    {0x4d44, "FAT"},   // msdos and vfat
    {0xEF53, "EXT4"},  // ext2, ext3, ext4
    {0x58465342, "XFS"},      {0x9123683E, "BTRFS"},    {0x01021994, "TMPFS"},
    {0x858458F6, "RAMFS"},    {0x794C7630, "OVERLAY"},  {0x6969, "NFS"},
    {0x2011BAB0, "EXFAT"},    {0x5346544E, "NTFS"},     {0xF2F52010, "F2FS"},
    {0x2FC12FC1, "ZFS"},      {0xCA451A4E, "BCACHEFS"}, {0x3153464A, "JFS"},
    {0x52654973, "REISERFS"}, {0xF995E849, "HPFS"},     {0x482B, "HFSPLUS"},
    {0x4244, "HFS"},          {0x9660, "ISO9660"},      {0x15013346, "UDF"},
    {0x73717368, "SQUASHFS"}, {0xE0F5E1E2, "EROFS"},    {0x28CD3D45, "CRAMFS"},
    {0x65735546, "FUSE"},     {0xFF534D42, "CIFS"},     {0xFE534D42, "SMB2"},
    {0x01021997, "9P"},       {0x00C36400, "CEPH"},     {0x5346414F, "AFS"},
    {0x3434, "NILFS"},        {0x9FA0, "PROC"},         {0x62656572, "SYSFS"},
    {0x1373, "DEVFS"},        {0x137D, "EXT"},          {0x137F, "MINIX"},
    {0x6165676C, "PSTOREFS"}, {0x27E0EB, "CGROUP"},     {0x63677270, "CGROUP2"},
};

// What the tests put in place of the host: the path to ask statfs about, a driver name.
struct TestHooks {
  std::string path;
  std::string name;
};

Guarded<TestHooks>& FsAttachState() { return NeverDestroyed<Guarded<TestHooks>>(); }

std::string StatfsPath() {
  auto h = FsAttachState().Lock();
  return h->path.empty() ? std::string("/") : h->path;
}

std::string FakeName() { return FsAttachState().Lock()->name; }

// The one drive: C:, and "/:", which a program forms from a host path ("/usr/include") by
// taking its first character for the drive letter; such a path lies on the host's root as much
// as "C:\usr\include" does.
bool IsRootDevice(std::string_view device) {
  return device.size() == 2 && (device[0] == 'C' || device[0] == 'c' || device[0] == '/') &&
         device[1] == ':';
}

}  // namespace

const char* FsdNameForType(unsigned long fsType) {
  for (const FsName& f : kFsNames) {
    if (f.type == fsType) return f.name;
  }
  return "UNKNOWN";
}

void SetFsAttachStatfsPathForTest(std::string path) {
  FsAttachState().Lock()->path = std::move(path);
}

void SetFsAttachNameForTest(std::string name) { FsAttachState().Lock()->name = std::move(name); }

}  // namespace plat::kernel

using namespace plat::kernel;

// FSQBUFFER2 as filled here: the four counts, "C:" (whichever spelling was asked) and its
// terminator, the driver name and its terminator, no attach data. *pcbBuffLength gets the bytes
// used (or needed, on overflow).
APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel,
                        PFSQBUFFER2 pfsqb, PULONG pcbBuffLength) {
  (void)ulOrdinal;  // only used with FSAIL_DEVNUMBER, which is not served
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosQueryFSAttach", ERROR_INVALID_DRIVE, &rc)) return rc;
  if (!pszDeviceName || !pfsqb || !pcbBuffLength) return ERROR_INVALID_PARAMETER;
  if (ulFSAInfoLevel != FSAIL_QUERYNAME) return ERROR_INVALID_LEVEL;
  if (!IsRootDevice(pszDeviceName)) return ERROR_INVALID_DRIVE;

  struct statfs fs {};
  if (statfs(StatfsPath().c_str(), &fs) != 0) return ErrorFromErrno(errno, ERROR_NOT_READY);
  const std::string_view device = "C:";
  const std::string fake = FakeName();
  const std::string_view fsd =
      fake.empty() ? std::string_view(FsdNameForType(static_cast<unsigned long>(fs.f_type)))
                   : std::string_view(fake);

  constexpr size_t kHeader = offsetof(FSQBUFFER2, szName);
  const size_t needed = kHeader + device.size() + 1 + fsd.size() + 1;
  if (*pcbBuffLength < needed) {
    *pcbBuffLength = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  pfsqb->iType = FSAT_LOCALDRV;
  pfsqb->cbName = static_cast<USHORT>(device.size());
  pfsqb->cbFSDName = static_cast<USHORT>(fsd.size());
  pfsqb->cbFSAData = 0;
  auto* names = reinterpret_cast<char*>(pfsqb) + kHeader;
  std::memcpy(names, device.data(), device.size());
  names[device.size()] = '\0';
  std::memcpy(names + device.size() + 1, fsd.data(), fsd.size());
  names[device.size() + 1 + fsd.size()] = '\0';
  *pcbBuffLength = static_cast<ULONG>(needed);
  return NO_ERROR;
}
