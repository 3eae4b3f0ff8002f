// SPDX-License-Identifier: MIT
#include "platform/connection.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace dacfg {

Connection::Connection(int input, int output) : input_(input), output_(output) {
  struct stat st {};
  // A failed fstat counts as no socket.
  socket_ = fstat(output, &st) == 0 && S_ISSOCK(st.st_mode);
}

Connection::~Connection() {
  if (own_ >= 0) close(own_);
}

void Connection::OpenNonBlockingWriter() {
  struct stat st {};
  // A repeated call stops here, or it would overwrite own_ and leak the first descriptor.
  if (own_ >= 0 || fstat(output_, &st) != 0) return;
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return;
  const std::string path = "/proc/self/fd/" + std::to_string(output_);
  // A failed open gives -1, which own_ already held, so writer() still returns output_ and
  // WriterBlocks() stays true.
  own_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace dacfg
