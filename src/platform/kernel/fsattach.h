// DosQueryFSAttach for drive C: names the file system of the host's root.
#pragma once

#include <string>

namespace plat::kernel {

// The driver name shown for a statfs f_type: "FAT" for vfat and msdos, the file system's own
// name in upper case for the others in the table ("EXT4" for ext2/3/4), "UNKNOWN" otherwise.
const char* FsdNameForType(unsigned long fsType);

// Test hook: the host path whose file system stands for drive C: ("" or "/" is the root).
void SetFsAttachStatfsPathForTest(std::string path);

// Test hook: the driver name answered for drive C: instead of its file system's own ("": the
// file system's own), so that a program can be shown a FAT drive anywhere.
void SetFsAttachNameForTest(std::string name);

}  // namespace plat::kernel
