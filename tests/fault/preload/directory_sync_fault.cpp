// SPDX-License-Identifier: MIT
// Loaded into the real programs with LD_PRELOAD, this makes them meet a file
// system that cannot flush a directory: every fsync(2) of a directory fails
// with the errno in DACFG_DIRECTORY_SYNC_ERRNO, as a network or
// shared-folder mount answers. Other calls are the system's own.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

using FsyncCall = int (*)(int);

int DirectorySyncErrno() {
  const char* value = std::getenv("DACFG_DIRECTORY_SYNC_ERRNO");
  return value != nullptr ? std::atoi(value) : 0;
}

}  // namespace

// The C library's name, which the programs call.
extern "C" int fsync(int fd) {  // NOLINT(readability-identifier-naming)
  struct stat st {};
  if (const int error = DirectorySyncErrno();
      error != 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = error;
    return -1;
  }
  static const auto kRealFsync = reinterpret_cast<FsyncCall>(::dlsym(RTLD_NEXT, "fsync"));
  return kRealFsync(fd);
}
