// SPDX-License-Identifier: MIT
// Another dacfg that holds the editor lock of the current directory, in a
// process of its own, for tests of the lock and of what a second one shows.
// Every wait on it is bounded: one that does not answer in time is killed,
// and the test fails saying so.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/fatal_error.hpp"
#include "files/editor_lock.hpp"
#include "files/file_system.hpp"

namespace dacfg::test {

// A first editor in another process (a classic fcntl lock belongs to the
// process, so a second one in this process would share it), named `name`.
class OtherEditor {
  // The first editor takes a free lock, or none.
  struct NoWait : LockWait {
    bool KeepWaiting(const std::string& /*file*/, const LockConflict& /*conflict*/) override {
      return false;
    }
  };

 public:
  explicit OtherEditor(const char* name) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(hold_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Its end of `ready` stays open until it exits: the parent sees the
      // exit as the end of that pipe.
      ::close(ready[0]);
      ::close(hold_[1]);
      ::prctl(PR_SET_NAME, name);
      PosixFileSystem fs;
      EditorLock lock(fs);
      NoWait no_wait;
      bool held = false;
      try {
        held = lock.Take(no_wait) == EditorRole::kEditor;
      } catch (const FatalErrorException&) {
      }
      const char byte = held ? 'y' : 'n';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      char ignored = 0;
      while (::read(hold_[0], &ignored, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold_[0]);
    ready_ = ready[0];
    char byte = 0;
    if (!Answers()) {
      ADD_FAILURE() << "the other editor did not say whether it holds the lock within "
                    << kPatienceMs << " ms";
      End(true);
      return;
    }
    held_ = ::read(ready_, &byte, 1) == 1 && byte == 'y';
  }
  ~OtherEditor() { End(false); }
  OtherEditor(const OtherEditor&) = delete;
  OtherEditor& operator=(const OtherEditor&) = delete;

  bool held() const { return held_; }
  int pid() const { return pid_; }
  // Lets it end, or kills it, and waits until it is gone.
  void End(bool kill) {
    if (pid_ <= 0) return;
    if (kill) ::kill(pid_, SIGKILL);
    ::close(hold_[1]);
    if (!kill && !Answers()) {
      ADD_FAILURE() << "the other editor did not end within " << kPatienceMs << " ms: killed";
      ::kill(pid_, SIGKILL);
    }
    ::waitpid(pid_, nullptr, 0);
    ::close(ready_);
    pid_ = -1;
  }

 private:
  // Far beyond its time on a busy machine under an emulator.
  static constexpr int kPatienceMs = 60000;

  // Whether it wrote on `ready` or ended within the patience.
  bool Answers() const {
    pollfd ready{ready_, POLLIN, 0};
    int result = 0;
    do {
      result = ::poll(&ready, 1, kPatienceMs);
    } while (result < 0 && errno == EINTR);
    return result > 0;
  }

  int ready_ = -1;
  int hold_[2] = {-1, -1};
  int pid_ = -1;
  bool held_ = false;
};

}  // namespace dacfg::test
