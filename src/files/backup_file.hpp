// SPDX-License-Identifier: MIT
// The backup of a record file: its bytes as they were, kept next to it.
#pragma once

#include <string>

#include "files/file_system.hpp"

namespace dacfg {

// The name of the backup of `name`: NAME.bak.
std::string BackupName(const std::string& name);

// What went wrong with a backup: minus the errno value (0 when none), the
// operation and the file it was about.
struct BackupFailure {
  int error = 0;
  FileOperation operation = FileOperation::kWrite;
  std::string file;
};

// Copies every byte of the open file `from` (holes stay holes) to NAME.bak.tmp,
// flushes it, renames it over NAME.bak and flushes the directory, so that
// NAME.bak is always a whole copy, the old one or the new one. On a failure
// the temporary file is removed and NAME.bak is left as it was.
//
// NAME.bak.tmp is always a file made new here (O_CREAT | O_EXCL |
// O_NOFOLLOW), after whatever stood at that name was removed: a link there
// is removed, never written through, and so is a copy a killed run left.
// A link at NAME.bak is replaced by the rename, its target untouched.
BackupFailure WriteBackup(FileSystem& fs, File& from, const std::string& name);

// WriteBackup in two steps, for a change of several files that keeps every
// backup or none: the copy written whole to NAME.bak.tmp and flushed (on a
// failure removed again), then put in place by the rename. A copy that is
// not to be put in place is removed with DropBackupCopy.
BackupFailure CopyForBackup(FileSystem& fs, File& from, const std::string& name);
BackupFailure PutBackupInPlace(FileSystem& fs, const std::string& name);
void DropBackupCopy(FileSystem& fs, const std::string& name);

}  // namespace dacfg
