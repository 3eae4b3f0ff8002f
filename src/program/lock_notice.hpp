// SPDX-License-Identifier: MIT
// What dacfg shows while another program holds a lock on one of its files:
// a notice on row 25, until the lock is free or Escape gives up.
#pragma once

#include <array>

#include "console/console.hpp"
#include "files/file_lock.hpp"

namespace dacfg {

class LockNotice : public LockWait {
 public:
  explicit LockNotice(Console& console) : console_(console) {}
  // Shows the notice (once per wait), then waits for a key or a quarter of
  // a second: false on Escape. A signal or a lost terminal ends the wait as
  // it ends every wait of the program.
  bool KeepWaiting(const std::string& file, const LockConflict& conflict) override;
  // Puts back what the notice covered, colours and cursor included.
  void Taken(const std::string& file) override;

 private:
  Console& console_;
  bool shown_ = false;
  std::array<Cell, kColumns> covered_{};
  ConsoleState state_{};
};

// The notice's text for `file` (80 characters), the holder's name with its
// control bytes written out; for the editor lock (kEditorLockName), which
// program holds the directory's files, its whole text kept.
Text LockNoticeText(const std::string& file, const LockConflict& conflict);

}  // namespace dacfg
