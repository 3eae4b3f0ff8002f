// SPDX-License-Identifier: MIT
// The descriptors a platform speaks over: keys are read from the input,
// bytes written to the output. Both are the program's as it was given them
// (standard input and output, or a socket a BBS left open): borrowed, left
// open and as they were. A description the connection opens of its own it
// owns, and closes once, at its end.
#pragma once

namespace dacfg {

class Connection {
 public:
  Connection(int input, int output);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the output again, non-blocking, when it is a pipe or a terminal:
  // a description of the program's own, so that O_NONBLOCK does not change
  // the one the BBS holds. A pipe without a reader cannot be opened so (nor
  // can anything when /proc is missing); it stays as it is.
  void OpenNonBlockingWriter();

  int input() const { return input_; }
  // The output as it was given.
  int output() const { return output_; }
  // The descriptor to write on: the own non-blocking one where it was
  // opened, the output otherwise.
  int writer() const { return own_ >= 0 ? own_ : output_; }
  // The output is a socket (written with send(2), which never blocks when
  // told so).
  bool socket() const { return socket_; }
  // A write on writer() may block: neither a socket nor opened non-blocking.
  bool WriterBlocks() const { return !socket_ && own_ < 0; }

 private:
  int input_;
  int output_;
  bool socket_ = false;
  int own_ = -1;
};

}  // namespace dacfg
