// SPDX-License-Identifier: MIT
#include "platform/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/platform_error.hpp"

namespace dacfg {

namespace {

int g_signal_pipe[2] = {-1, -1};

// What a fault of the program's own writes to hand the terminal back from
// inside the signal handler, where nothing but write(2) and tcsetattr(3) may
// be called: the modes found at start, and the bytes that reset the colours
// and show the cursor.
termios g_saved_modes{};
int g_modes_fd = -1;
int g_restore_fd = -1;
char g_restore_bytes[128];
std::size_t g_restore_size = 0;

// Signals that a fault of the program itself raises: a bad memory access, a
// bad instruction, abort(3).
bool IsFaultSignal(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
         sig == SIGSYS || sig == SIGABRT;
}

constexpr int kSignalLimit = 65;
struct sigaction g_previous[kSignalLimit];
bool g_installed[kSignalLimit] = {};

extern "C" void OnSignal(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  // A fault of the program's own (sent by the kernel, or raised by the
  // program, as abort does) cannot wait for the main loop: the terminal is
  // handed back here and the signal goes on to what handled it before
  // (the default action, or a memory checker's report).
  const bool own = info != nullptr && (info->si_code > 0 || info->si_pid == getpid());
  if (IsFaultSignal(sig) && own && sig < kSignalLimit) {
    if (g_restore_size > 0 && g_restore_fd >= 0) {
      [[maybe_unused]] const auto n = write(g_restore_fd, g_restore_bytes, g_restore_size);
    }
    if (g_modes_fd >= 0) tcsetattr(g_modes_fd, TCSANOW, &g_saved_modes);
    sigaction(sig, &g_previous[sig], nullptr);
    raise(sig);  // delivered when this handler returns
    errno = saved;
    return;
  }
  const auto byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const auto n = write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

// Signals that the main loop answers without ending the program.
constexpr int kAnswered[] = {SIGWINCH, SIGTSTP, SIGCONT};

void Install(int sig, int flags) {
  struct sigaction sa {};
  sa.sa_sigaction = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | flags;
  struct sigaction previous {};
  if (sigaction(sig, &sa, &previous) != 0) return;
  if (!g_installed[sig]) g_previous[sig] = previous;
  g_installed[sig] = true;
}

}  // namespace

// Signals whose default action ends the process, apart from SIGKILL (which
// cannot be caught) and SIGXFSZ (ignored). Each ends the program as SIGTERM
// does.
bool EndsTheProgram(int sig) {
  switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGUSR1:
    case SIGSEGV:
    case SIGUSR2:
    case SIGPIPE:
    case SIGALRM:
    case SIGTERM:
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
    case SIGXCPU:
    case SIGVTALRM:
    case SIGPROF:
#ifdef SIGPOLL
    case SIGPOLL:
#endif
#ifdef SIGPWR
    case SIGPWR:
#endif
    case SIGSYS:
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

void OpenSignalPipe() {
  if (g_signal_pipe[0] >= 0) return;
  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0) return;
  throw PlatformError(std::string("cannot create a pipe: ") + std::strerror(errno));
}

int SignalPipe() { return g_signal_pipe[0]; }

void InstallSignalHandlers() {
  for (const int sig : kAnswered) Install(sig, SA_RESTART);
  for (int sig = 1; sig < kSignalLimit && sig <= SIGRTMAX; ++sig) {
    // A signal that ends the program interrupts a write that the terminal
    // does not take, so a stalled connection cannot keep the program alive.
    if (EndsTheProgram(sig)) Install(sig, 0);
  }
  // A write past the file-size limit fails with EFBIG, reported as "Disk
  // full", instead of ending the program with the terminal left raw.
  signal(SIGXFSZ, SIG_IGN);
}

void RemoveSignalHandlers() {
  for (int sig = 1; sig < kSignalLimit; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
}

void KeepModesForFault(int fd, const termios& modes) {
  g_saved_modes = modes;
  g_modes_fd = fd;
}

void KeepBytesForFault(int fd, std::string_view bytes) {
  g_restore_fd = fd;
  g_restore_size = bytes.size() <= sizeof g_restore_bytes ? bytes.size() : 0;
  std::memcpy(g_restore_bytes, bytes.data(), g_restore_size);
}

namespace {

int g_ending_signal = 0;               // the first signal that ends the program
std::uint32_t g_answered_signals = 0;  // bit n: signal n arrived
bool g_hung_up = false;                // SIGHUP arrived

}  // namespace

void TakeSignals() {
  const SignalsTaken taken = DrainSignalPipe();
  if (g_ending_signal == 0) g_ending_signal = taken.ending;
  g_answered_signals |= taken.answered;
  g_hung_up = g_hung_up || taken.hung_up;
  if (g_ending_signal != 0) {
    g_answered_signals = 0;
    throw TerminationRequested{128 + g_ending_signal};
  }
}

std::uint32_t TakeAnsweredSignals() {
  const std::uint32_t sigs = g_answered_signals;
  g_answered_signals = 0;
  return sigs;
}

bool AnsweredSignalsWaiting() { return g_answered_signals != 0; }

bool HungUp() { return g_hung_up; }

SignalsTaken DrainSignalPipe() {
  SignalsTaken taken;
  unsigned char sigs[64];
  for (;;) {
    const ssize_t n = read(g_signal_pipe[0], sigs, sizeof sigs);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const int sig = sigs[i];
      if (sig == SIGHUP) {
        taken.hung_up = true;
      } else if (EndsTheProgram(sig)) {
        if (taken.ending == 0) taken.ending = sig;
      } else if (sig < 32) {
        taken.answered |= 1u << sig;
      }
    }
  }
  return taken;
}

}  // namespace dacfg
