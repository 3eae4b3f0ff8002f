// SPDX-License-Identifier: MIT
// One editor per directory: the lock a dacfg holds on "dacfg.lock" while it
// runs, so that a second one waits instead of writing over the first one's
// records from an older copy; and the calls of a run that may only look.
#pragma once

#include <memory>
#include <string>

#include "files/file_lock.hpp"
#include "files/file_system.hpp"
#include "files/process_names.hpp"

namespace dacfg {

// The file in the current directory whose lock says that an editor runs
// there. Its bytes mean nothing: it is never written, and it is left where
// it is when the editor ends, since only the lock counts.
inline constexpr char kEditorLockName[] = "dacfg.lock";

// What a run may do with the files of its directory.
enum class EditorRole {
  kEditor,  // it holds the lock: no other editor runs here until it ends
  kViewer,  // it may not write the lock file, and so changes nothing
};

class EditorLock {
 public:
  explicit EditorLock(FileSystem& fs, ProcessNames& names = SystemProcessNames())
      : fs_(fs), names_(names) {}

  // Takes the lock (kEditorLockName, created empty when missing), waiting
  // as `wait` says while another process holds it; the lock ends with this
  // object or the process, or with any close of the file in the process, so
  // nothing else here may open it. Another user's lock file that this one
  // may only read is locked all the same on a local file system. kViewer,
  // with nothing held, when the program may not make or write that file
  // otherwise (a directory it may not write, a read-only file system, no
  // room for an empty file): refusal() says why. When the wait gives up: fatal
  // "Permission denied", as for a data file locked by another program. A
  // link or anything but a plain file at that name is refused, and so is a
  // lock the file system cannot give (ENOLCK).
  EditorRole Take(LockWait& wait);
  // The errno value that made the run a viewer; 0 for an editor.
  int refusal() const { return refusal_; }

 private:
  FileSystem& fs_;
  ProcessNames& names_;
  std::unique_ptr<File> file_;
  int refusal_ = 0;
};

// The system's calls, with every change of a file refused once
// RefuseChanges was called, as the directory refused the lock file: opens
// for writing or creating, renames and removals. An existing file opens for
// reading only, as a read-only directory or mount lets it, so the run shows
// the files, and its first change ends with that refusal.
class LookOnlyFileSystem : public PosixFileSystem {
 public:
  // `error`: the errno value the lock file's open was refused with.
  void RefuseChanges(int error) { refusal_ = error; }
  Opened Open(const std::string& name, int flags, unsigned mode) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;

 private:
  int refusal_ = 0;
};

}  // namespace dacfg
