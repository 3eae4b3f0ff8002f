// SPDX-License-Identifier: MIT
// The program's signals: a handler that writes each signal's number into a
// pipe (the self-pipe the waits sleep on), and the hand-back of the terminal
// from inside the handler when the program itself faults.
//
// Every signal whose default is to end the process is caught and ends the
// program from the main loop (status 128 + its number); SIGWINCH, SIGTSTP
// and SIGCONT are answered there; SIGXFSZ is ignored, so a write past the
// file-size limit fails as "Disk full" instead of ending the program.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace dacfg {

// True for a signal whose default action ends the process.
bool EndsTheProgram(int sig);

// Creates the signal pipe (once); PlatformError when it cannot.
void OpenSignalPipe();
// The end of the pipe to wait on: readable when a signal arrived.
int SignalPipe();

// Installs the handlers; RemoveSignalHandlers puts back what was there.
void InstallSignalHandlers();
void RemoveSignalHandlers();

// What a fault of the program's own sends and sets to hand the terminal back:
// the modes of the terminal fd found at start (none: left alone) and the
// bytes, written to fd, that reset the colours and show the cursor (at most
// 128).
void KeepModesForFault(int fd, const termios& modes);
void KeepBytesForFault(int fd, std::string_view bytes);

// The signals that came since the last look.
struct SignalsTaken {
  int ending = 0;              // the first that ends the program; 0: none
  bool hung_up = false;        // SIGHUP
  std::uint32_t answered = 0;  // bit n: signal n (below 32) arrived
};
SignalsTaken DrainSignalPipe();

// The signals drained and not yet answered, one set for the program (as the
// pipe is one). TakeSignals drains the pipe: it throws TerminationRequested
// (128 + the signal's number) for a signal that ends the program, and again
// at every later call, and keeps the others; a write that waits calls it
// whenever the pipe wakes it. SIGHUP, the line hung up, ends the program
// too, but only once the keys read before it are taken (platform.hpp): it
// is kept for HungUp.
void TakeSignals();
bool HungUp();
// The signals kept to be answered (bit n: signal n), and forgotten.
std::uint32_t TakeAnsweredSignals();
bool AnsweredSignalsWaiting();

}  // namespace dacfg
