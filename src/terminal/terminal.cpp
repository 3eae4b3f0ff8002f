#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

// The terminal database only; nothing of curses' screen handling is used.
#include <curses.h>
#include <term.h>

#include "base/cp437.hpp"
#include "terminal/glyph_fallback.hpp"

namespace dacfg {

namespace {

int g_signal_pipe[2] = {-1, -1};

// What a fault of the program's own writes to hand the terminal back from
// inside the signal handler, where nothing but write(2) and tcsetattr(3) may
// be called: the modes found at start, and the bytes that reset the colours
// and show the cursor.
termios g_saved_modes{};
bool g_have_saved_modes = false;
char g_restore_bytes[128];
std::size_t g_restore_size = 0;

// Signals whose default action ends the process, apart from SIGKILL (which
// cannot be caught) and SIGXFSZ (ignored, below). Each ends the program as
// SIGTERM does.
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
    if (g_restore_size > 0) {
      [[maybe_unused]] const auto n = write(STDOUT_FILENO, g_restore_bytes, g_restore_size);
    }
    if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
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

// At most this many bytes read from the terminal wait to be decoded.
constexpr std::size_t kInputBound = 4096;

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

void InstallHandlers() {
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

void RemoveHandlers() {
  for (int sig = 1; sig < kSignalLimit; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
}

Duration Now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

// The raw string of a capability; empty when the entry has none.
std::string Cap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return std::string();
  return s;
}

// tputs hands each byte to a plain function: it goes to this buffer.
std::string* g_padded = nullptr;

extern "C" int AppendPadded(int c) {
  g_padded->push_back(static_cast<char>(c));
  return c;
}

// A capability string as it is sent: through the terminal library's padding
// routine, which turns the delays the entry writes as $<n> into what the
// line needs (nothing at all on a terminal with flow control), so that they
// never reach the terminal as text. affected: the number of lines the string affects.
std::string Padded(const std::string& cap, int affected = 1) {
  std::string out;
  if (cap.empty()) return out;
  g_padded = &out;
  tputs(cap.c_str(), affected, AppendPadded);
  g_padded = nullptr;
  return out;
}

// A capability to send as it is, padded.
std::string Send(const char* name, int affected = 1) { return Padded(Cap(name), affected); }

// A parameter string with its parameters filled in, padded.
std::string Param(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return std::string();
  char* s = tiparm(cap.c_str(), a, b);
  return s != nullptr ? Padded(s) : std::string();
}

// What TERM names, fit for a message: printable ASCII only, and short.
std::string TermName() {
  const char* term = std::getenv("TERM");
  std::string name;
  for (const char* c = term != nullptr ? term : ""; *c != '\0' && name.size() < 40; ++c) {
    name.push_back(*c > 0x20 && *c < 0x7F ? *c : '?');
  }
  return name;
}

// Capabilities from the terminal database, where it knows the terminal;
// xterm's (ANSI sequences) for a terminal it does not know. Nothing, with
// *error set, for a terminal that cannot show the screen: one that cannot
// place the cursor, or prints on paper.
std::optional<TerminalCaps> LoadCaps(bool utf8, KeyDecoder& decoder, std::string* error) {
  TerminalCaps caps = XtermCaps();
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return caps;
  const std::string cup = Cap("cup");
  if (cup.empty() || tigetflag("hc") > 0) {
    *error = "the terminal (TERM=" + TermName() + ") cannot place the cursor";
    return std::nullopt;
  }

  const int colours = tigetnum("colors");
  caps.colours = colours >= 16 ? colours : 8;
  const auto take = [](std::string& field, const char* name, int affected = 1) {
    std::string value = Send(name, affected);
    if (!value.empty()) field = std::move(value);
  };
  take(caps.sgr0, "sgr0");
  take(caps.bold, "bold");
  take(caps.blink, "blink");
  take(caps.ring, "bel");
  take(caps.clear, "clear", kRows);
  take(caps.show_cursor, "cnorm");
  take(caps.hide_cursor, "civis");
  const std::string setaf = Cap("setaf");
  const std::string setab = Cap("setab");
  if (!setaf.empty() && !setab.empty()) {
    for (int i = 0; i < (caps.colours >= 16 ? 16 : 8); ++i) {
      caps.foreground[static_cast<std::size_t>(i)] = Param(setaf, i);
    }
    for (int i = 0; i < 8; ++i) caps.background[static_cast<std::size_t>(i)] = Param(setab, i);
  }
  caps.move_to = [cup](int row, int column) { return Param(cup, row, column); };
  const std::string cuf = Cap("cuf");
  const std::string cuf1 = Send("cuf1");
  if (!cuf.empty()) {
    caps.forward = [cuf, cuf1](int n) { return n == 1 && !cuf1.empty() ? cuf1 : Param(cuf, n); };
  }
  const std::string cub = Cap("cub");
  const std::string cub1 = Send("cub1");
  if (!cub.empty()) {
    caps.backward = [cub, cub1](int n) { return n == 1 && !cub1.empty() ? cub1 : Param(cub, n); };
  }
  caps.pending_wrap = tigetflag("xenl") > 0;
  if (!utf8) {
    ApplyGlyphFallback(caps, Cap("acsc"), Send("smacs"), Send("rmacs"));
    caps.enable_alternate = Send("enacs");
  }

  // Key sequences the database knows, beside the built-in ones.
  static constexpr struct {
    const char* cap;
    KeyEvent key;
  } kKeys[] = {
      {"kcuu1", {0, 72}}, {"kcud1", {0, 80}}, {"kcub1", {0, 75}}, {"kcuf1", {0, 77}},
      {"khome", {0, 71}}, {"kend", {0, 79}},  {"kpp", {0, 73}},   {"knp", {0, 81}},
      {"kich1", {0, 82}}, {"kdch1", {0, 83}}, {"kcbt", {0, 15}},  {"kf1", {0, 59}},
      {"kf2", {0, 60}},   {"kf3", {0, 61}},   {"kf4", {0, 62}},   {"kf5", {0, 63}},
      {"kf6", {0, 64}},   {"kf7", {0, 65}},   {"kf8", {0, 66}},   {"kf9", {0, 67}},
      {"kf10", {0, 68}},  {"kf11", {0, 133}}, {"kf12", {0, 134}},
  };
  for (const auto& k : kKeys) decoder.AddSequence(Cap(k.cap), k.key);
  return caps;
}

// The Escape wait: ESCDELAY milliseconds (0 to 60000) where it is set, as
// for every program on the terminal library; kEscapeDelay otherwise.
Duration EscapeDelay() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeDelay;
  long ms = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return kEscapeDelay;
    ms = std::min(ms * 10 + (*c - '0'), 60000L);
  }
  return std::chrono::milliseconds(ms);
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

Terminal::Terminal() : decoder_(true) {}

std::unique_ptr<Terminal> Terminal::Open(std::string* error) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    *error = "standard input and output must be a terminal";
    return nullptr;
  }
  std::unique_ptr<Terminal> t(new Terminal());
  if (tcgetattr(STDIN_FILENO, &t->saved_) != 0) {
    *error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  g_saved_modes = t->saved_;
  g_have_saved_modes = true;
  std::setlocale(LC_ALL, "");
  const bool utf8 = LocaleIsUtf8();
  t->decoder_ = KeyDecoder(utf8, EscapeDelay());
  std::optional<TerminalCaps> caps = LoadCaps(utf8, t->decoder_, error);
  if (!caps) return nullptr;
  t->writer_ = std::make_unique<ScreenWriter>(std::move(*caps));
  if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  InstallHandlers();
  t->EnterProgramMode();
  t->QuerySize();
  return t;
}

Terminal::~Terminal() { Restore(cursor_row_, cursor_column_); }

void Terminal::EnterProgramMode() {
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  active_ = true;
  const TerminalCaps& caps = writer_->caps();
  const std::string restore = caps.sgr0 + caps.leave_alternate + caps.show_cursor;
  g_restore_size = restore.size() <= sizeof g_restore_bytes ? restore.size() : 0;
  std::memcpy(g_restore_bytes, restore.data(), g_restore_size);
  Write(writer_->caps().enable_alternate + writer_->caps().hide_cursor);
  writer_->Invalidate();
}

void Terminal::LeaveProgramMode() {
  if (!active_) return;
  active_ = false;
  std::string out = writer_->ResetColours();
  if (SizeOk() && !notice_shown_ && !teletype_) {
    out += writer_->MoveCursor(cursor_row_, cursor_column_);
  }
  out += writer_->caps().show_cursor;
  // A terminal that takes no output is not waited for.
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  if (poll(&p, 1, 200) > 0 && (p.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, out.data(), out.size());
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

void Terminal::Restore(int cursor_row, int cursor_column) {
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!active_) return;
  LeaveProgramMode();
  RemoveHandlers();
}

void Terminal::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      if (done < bytes.size()) TakeSignals();  // a short write: maybe a signal
      continue;
    }
    if (errno == EINTR) {
      TakeSignals();
      continue;
    }
    if (errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    active_ = false;  // the terminal is gone
    throw TerminationRequested{129};
  }
}

void Terminal::TakeSignals() {
  unsigned char sigs[64];
  for (;;) {
    const ssize_t n = read(g_signal_pipe[0], sigs, sizeof sigs);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const int sig = sigs[i];
      if (EndsTheProgram(sig)) {
        if (ending_signal_ == 0) ending_signal_ = sig;
      } else if (sig < 32) {
        pending_signals_ |= 1u << sig;
      }
    }
  }
  if (ending_signal_ != 0) {
    pending_signals_ = 0;
    throw TerminationRequested{128 + ending_signal_};
  }
}

void Terminal::QuerySize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    columns_ = ws.ws_col;
  } else {
    rows_ = kRows;  // unknown: assume the screen fits
    columns_ = kColumns;
  }
}

void Terminal::Present(const Grid& grid, int cursor_row, int cursor_column) {
  have_grid_ = true;
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!active_ || teletype_ || !SizeOk()) {
    // Not shown now: kept for the redraw. (When it is shown, the writer
    // keeps it.)
    grid_ = grid;
    grid_kept_ = true;
  }
  if (!active_ || teletype_) return;
  if (!SizeOk()) {
    if (!notice_shown_) {
      const std::string notice = "dacfg needs a terminal of at least 80 x 25; this one is " +
                                 std::to_string(columns_) + " x " + std::to_string(rows_) +
                                 ". Please enlarge it.";
      Write(writer_->ResetColours() + writer_->caps().clear + notice);
      notice_shown_ = true;
      writer_->Invalidate();
    }
    return;
  }
  notice_shown_ = false;
  grid_kept_ = false;
  update_.clear();
  writer_->Update(grid, update_, changed_rows_);
  changed_rows_ = 0;
  if (!update_.empty()) Write(update_);
}

void Terminal::Redraw() {
  writer_->Invalidate();
  notice_shown_ = false;
  if (!have_grid_) return;
  const Grid grid = grid_kept_ ? grid_ : writer_->shown();
  Present(grid, cursor_row_, cursor_column_);
}

void Terminal::Teletype(std::string_view text) {
  if (!active_ || (have_grid_ && !teletype_)) return;  // a screen is up: the grid shows it
  teletype_ = true;
  // The program's own report; anything else would show as a '?'.
  std::string out;
  for (const char c : text) {
    out.push_back(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F) ? c : '?');
  }
  Write(out);
}

void Terminal::Bell() {
  if (active_) Write(writer_->caps().ring);
}

void Terminal::HandleSignals() {
  TakeSignals();  // ends the program when one of them asks for it
  const std::uint32_t sigs = pending_signals_;
  pending_signals_ = 0;
  if ((sigs & (1u << SIGTSTP)) != 0) {
    // Stopped from outside: hand the terminal back, stop, take it again.
    LeaveProgramMode();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    InstallHandlers();
    EnterProgramMode();
    QuerySize();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGCONT)) != 0 && active_) {
    // Continued after a stop we did not see: the terminal may have been
    // changed meanwhile.
    EnterProgramMode();
    QuerySize();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGWINCH)) != 0) {
    QuerySize();
    Redraw();
  }
}

void Terminal::ReadInput() {
  char buf[1024];
  // No more is taken from the terminal while a small backlog waits to be
  // decoded: the kernel's buffer holds the rest of a flood, and the
  // program's memory stays the same whatever is typed or pasted.
  while (decoder_.PendingBytes() < kInputBound) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if ((p.revents & POLLIN) == 0) throw TerminationRequested{129};  // hung up
    const std::size_t room = std::min(sizeof buf, kInputBound - decoder_.PendingBytes());
    const ssize_t n = read(STDIN_FILENO, buf, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) throw TerminationRequested{129};  // end of input or the terminal gone
    const auto got = static_cast<std::size_t>(n);
    decoder_.Feed(std::string_view(buf, got), Now(), got == room);
    if (got < room) return;
  }
}

bool Terminal::Service(std::optional<Duration> timeout, Duration* left) {
  // select, not poll: on Linux it leaves in the timeout the time not slept,
  // so a pause needs no clock reading around its wait.
  fd_set fds;
  FD_ZERO(&fds);
  // With a full backlog the terminal is not watched (its input is not read
  // until the backlog is decoded), only the signals.
  const bool watch_input = decoder_.PendingBytes() < kInputBound;
  if (watch_input) FD_SET(STDIN_FILENO, &fds);
  FD_SET(g_signal_pipe[0], &fds);
  timeval tv{};
  timeval* limit = nullptr;
  // Signals taken during a write wait for us: no sleep then, and the time
  // asked for is still to come.
  const bool signals_waiting = pending_signals_ != 0;
  if (timeout || signals_waiting) {
    const auto us = signals_waiting ? 0 : std::max<Duration::rep>(0, timeout->count());
    tv.tv_sec = static_cast<time_t>(us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
    limit = &tv;
  }
  const int ready =
      select(std::max(STDIN_FILENO, g_signal_pipe[0]) + 1, &fds, nullptr, nullptr, limit);
  const int error = ready < 0 ? errno : 0;
  if (left != nullptr) {
    if (signals_waiting) {
      *left = timeout.value_or(Duration::zero());
    } else if (ready == 0 || limit == nullptr || (ready < 0 && error != EINTR)) {
      *left = Duration::zero();
    } else {
      *left = Duration(static_cast<Duration::rep>(tv.tv_sec) * 1000000 + tv.tv_usec);
    }
  }
  const bool quiet = ready == 0 && pending_signals_ == 0;
  if ((ready > 0 && FD_ISSET(g_signal_pipe[0], &fds)) || pending_signals_ != 0) HandleSignals();
  if (ready > 0 && watch_input && FD_ISSET(STDIN_FILENO, &fds)) ReadInput();
  return quiet;
}

std::optional<KeyEvent> Terminal::TakeKey() {
  // A pause that has just ended with nothing from the terminal or the
  // signals answers for this look at the keyboard: the animation's step asks
  // right after its last pause, with only prints into the grid in between,
  // and costs no system call for it. Otherwise (and every other time) the
  // terminal is asked.
  if (quiet_) {
    quiet_ = false;
  } else {
    Service(Duration::zero());
  }
  if (!SizeOk()) return std::nullopt;  // keys wait until the screen can be seen
  if (!decoder_.HasPendingBytes()) return std::nullopt;
  return decoder_.Next(Now());
}

void Terminal::WaitForInput(std::optional<Duration> limit) {
  quiet_ = false;
  std::optional<Duration> timeout = limit;
  if (const auto pending = decoder_.TimeUntilComplete(Now()); pending && SizeOk()) {
    timeout = timeout ? std::min(*timeout, *pending) : *pending;
  }
  Service(timeout);
}

void Terminal::Pause(Duration d) {
  // The wait's own timeout counts the time down: the clock is not read.
  Duration left = d;
  bool quiet = false;
  while (left > Duration::zero()) quiet = Service(left, &left);
  quiet_ = quiet;
}

void Terminal::DiscardTypeAhead() {
  quiet_ = false;
  ReadInput();
  tcflush(STDIN_FILENO, TCIFLUSH);
  decoder_.Clear();
}

}  // namespace dacfg
