// SPDX-License-Identifier: MIT
#include "e2e/pty_harness.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#ifndef DACFG_BINARY
// Used when the build gives no path. Start runs this program when the options hold no arguments.
#define DACFG_BINARY "dacfg"
#endif

namespace dacfg::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Appends one code point as one to four bytes. For U+2500, the horizontal rule, the third branch
// gives 0xE0 | 2, 0x80 | 0x14 and 0x80 | 0, which is E2 94 80.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int ColourOf(const VTermColor& c, bool foreground) {
  // The default is asked for first because libvterm marks it with a flag beside the colour's type:
  // a default colour also carries an ordinary value, which would otherwise be reported as if the
  // program had chosen it.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    return kDefaultColour;
  }
  // Only the 16 basic colours have a PC number. Higher palette entries and RGB values become
  // kOtherColour.
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return PcColourOfIndex(c.indexed.idx);
  return kOtherColour;
}

// One character for each colour keeps the colour lines of ScreenDump aligned with the text above
// them: 14 gives 'E', the default '.', anything else '?'.
char HexOf(int colour) {
  if (colour == kDefaultColour) return '.';
  if (colour < 0 || colour > 15) return '?';
  return "0123456789ABCDEF"[colour];
}

}  // namespace

// libvterm takes plain function pointers and hands back a user pointer, so these are static and
// get the harness through `user`. Returning 1 tells libvterm that the event was handled.
struct HarnessCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* h = static_cast<PtyHarness*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        h->cursor_visible_ = value->boolean != 0;
        // Stays set when the cursor is shown again, so a test can tell a cursor restored at the
        // end from one that was never hidden.
        if (!h->cursor_visible_) h->cursor_ever_hidden_ = true;
        break;
      case VTERM_PROP_ALTSCREEN:
        if (value->boolean != 0) h->alt_screen_ever_ = true;
        break;
      default:
        break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtyHarness*>(user)->bells_;
    return 1;
  }
  // The rendered model's replies go nowhere.
  static void Discard(const char*, std::size_t, void*) {}
  // Sends the live model's replies, such as a cursor position report, to the program as if they
  // were typed. It runs inside vterm_input_write, called from Feed. A short write continues with
  // the rest; an error other than EINTR ends the reply.
  static void Output(const char* bytes, std::size_t length, void* user) {
    auto* h = static_cast<PtyHarness*>(user);
    if (!h->answer_queries_ || h->master_ < 0) return;
    while (length > 0) {
      const ssize_t n = ::write(h->master_, bytes, length);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      bytes += n;
      length -= static_cast<std::size_t>(n);
    }
  }
};

namespace {
// Value-initialised, then only the callbacks used are set: libvterm's
// versions differ in the callbacks the struct holds (0.3 adds sb_clear).
VTermScreenCallbacks MakeScreenCallbacks() {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = &HarnessCallbacks::SetTermProp;
  callbacks.bell = &HarnessCallbacks::Bell;
  return callbacks;
}
// libvterm keeps the pointer to this struct and doesn't copy it, so it has to outlive every model
// that uses it.
const VTermScreenCallbacks kScreenCallbacks = MakeScreenCallbacks();
}  // namespace

// ANSI numbers have red in bit 0 and blue in bit 2, PC attributes the other way round; green and
// the bright bit (8) keep their places. ANSI 9, bright red, becomes 8 | 4 = 12.
int PcColourOfIndex(int index) {
  static constexpr std::array<int, 8> kSwap = {0, 4, 2, 6, 1, 5, 3, 7};
  if (index < 0 || index > 15) return kOtherColour;
  return (index & 8) | kSwap[static_cast<std::size_t>(index & 7)];
}

PtyHarness::PtyHarness() = default;

PtyHarness::~PtyHarness() {
  // A sanitizer report goes to standard error, which is the pty: make it a
  // failure of the test that ran the program, with the report.
  FailOnSanitizerReport(raw_);
  // Comes before the master is closed: closing it hangs up the terminal, which would send the
  // program a SIGHUP.
  Kill();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (live_ != nullptr) vterm_free(live_);
  if (vt_ != nullptr) vterm_free(vt_);
}

// Starts one program for the life of the harness. started_ is set before the steps that can fail,
// so a failed start can't be tried again on the same object.
bool PtyHarness::Start(const StartOptions& options, std::source_location where) {
  if (started_) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "PtyHarness::Start called twice";
    return false;
  }
  // Resize changes rows_ and columns_, while the start values stay as they are, because Render
  // replays the output from the first size.
  rows_ = start_rows_ = options.rows;
  columns_ = start_columns_ = options.columns;
  answer_queries_ = options.answer_queries;
  started_ = true;
  // Two models are needed. This one sees each byte once, as it arrives, and answers the program's
  // queries. The one in Render is rebuilt from the beginning again and again and would repeat
  // every answer, so its replies are discarded.
  if (answer_queries_) {
    live_ = vterm_new(rows_, columns_);
    vterm_set_utf8(live_, 1);
    vterm_output_set_callback(live_, &HarnessCallbacks::Output, this);
    VTermScreen* live_screen = vterm_obtain_screen(live_);
    vterm_screen_enable_altscreen(live_screen, 1);
    vterm_screen_reset(live_screen, 1);
  }
  Render();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "openpty: " << std::strerror(errno);
    return false;
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Read before the program runs, as the state it has to restore.
  if (::tcgetattr(slave_, &modes_at_start_) != 0) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "tcgetattr: " << std::strerror(errno);
    return false;
  }

  std::vector<std::string> args = options.argv;
  if (args.empty()) args.emplace_back(DACFG_BINARY);
  const std::string& stdin_file = options.stdin_file;
  const std::string& stdout_file = options.stdout_file;
  // The steps for the program's side of the pty, handed to Spawn. They close the master, which the
  // harness itself must keep, so they must not run in the test's own process. False means that a
  // step failed.
  const auto on_the_pty = [&] {
    ::close(master_);
    const int slave = ::dup(slave_);  // login_tty closes the one it is given
    if (::login_tty(slave) != 0) return false;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    // login_tty points descriptors 0, 1 and 2 at the pty, so the redirections have to come after
    // it. Standard error has none and stays on the pty.
    if (!stdin_file.empty()) {
      const int fd = ::open(stdin_file.c_str(), O_RDONLY);
      if (fd < 0 || ::dup2(fd, 0) < 0) return false;
      ::close(fd);
    }
    if (!stdout_file.empty()) {
      const int fd = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, 1) < 0) return false;
      ::close(fd);
    }
    ::close(slave_);
    return true;
  };
  if (!Spawn(std::move(args), options.env, options.cwd, on_the_pty, where)) return false;
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  return true;
}

void PtyHarness::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // The program is not reading; keep its output flowing meanwhile.
        ReadOnce(milliseconds(10));
        continue;
      }
      ADD_FAILURE() << "write to pty: " << std::strerror(errno);
      return;
    }
    // A write may take only part of the bytes; the loop goes on with what is left.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyHarness::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // Notes how much output had been read at the time of the resize, so that Render can change the
  // size at the same point of the stream.
  resizes_.push_back({raw_.size(), rows, columns});
  if (live_ != nullptr) vterm_set_size(live_, rows, columns);
  if (master_ < 0) return;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the terminal's foreground process group.
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) {
    ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
  }
}

// All output read passes through here. Render's model is not updated: it notices that raw_ has
// grown when it is next asked.
void PtyHarness::Feed(const char* bytes, std::size_t length) {
  raw_.append(bytes, length);
  if (live_ != nullptr) vterm_input_write(live_, bytes, length);
}

// Brings the screen up to date by replaying all output from the start, and does nothing when no
// byte or resize has been added. Comparing the two counts is enough because both records are only
// appended to. The accessors call it first, so they may be used in any order.
void PtyHarness::Render() const {
  if (!started_) return;
  if (rendered_ && rendered_bytes_ == raw_.size() && rendered_resizes_ == resizes_.size()) return;
  if (vt_ != nullptr) vterm_free(vt_);
  // The replay meets every event again, so the flags and the bell count start afresh; otherwise
  // each bell would be counted once per replay.
  cursor_visible_ = true;
  cursor_ever_hidden_ = false;
  alt_screen_ever_ = false;
  bells_ = 0;
  vt_ = vterm_new(start_rows_, start_columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &HarnessCallbacks::Discard, nullptr);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // The callbacks set only the mutable properties above.
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, const_cast<PtyHarness*>(this));
  vterm_screen_reset(screen_, 1);
  std::size_t fed = 0;
  // With 900 bytes read and a resize at 500, this feeds bytes 0 to 499 and changes the size; the
  // write after the loop feeds the other 400.
  for (const ResizeAt& resize : resizes_) {
    vterm_input_write(vt_, raw_.data() + fed, resize.offset - fed);
    fed = resize.offset;
    vterm_set_size(vt_, resize.rows, resize.columns);
  }
  vterm_input_write(vt_, raw_.data() + fed, raw_.size() - fed);
  rendered_bytes_ = raw_.size();
  rendered_resizes_ = resizes_.size();
  rendered_ = true;
}

bool PtyHarness::CursorVisible() const {
  Render();
  return cursor_visible_;
}

bool PtyHarness::CursorEverHidden() const {
  Render();
  return cursor_ever_hidden_;
}

bool PtyHarness::AltScreenEverUsed() const {
  Render();
  return alt_screen_ever_;
}

int PtyHarness::BellCount() const {
  Render();
  return bells_;
}

// Waits up to `wait` for output, then takes all that is there. True means that at least one byte
// was added.
bool PtyHarness::ReadOnce(milliseconds wait) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
  if (ready <= 0 || (p.revents & POLLIN) == 0) return false;
  bool any = false;
  std::array<char, 65536> buffer;
  // Reading until nothing is left relies on the master being non-blocking: otherwise the read
  // after the last bytes would hang.
  for (;;) {
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n > 0) {
      Feed(buffer.data(), static_cast<std::size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: nothing more for now
  }
  return any;
}

bool PtyHarness::WaitUntil(const std::function<bool()>& pred, std::string_view what,
                           milliseconds timeout, std::source_location where) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the time is checked, so a condition that already holds passes even with a
    // timeout of zero.
    if (pred()) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // Waits in slices of at most 20 ms, so that the end of a silent program is noticed long before
    // the timeout.
    if (!ReadOnce(std::min(left, milliseconds(20)))) {
      // The harness holds slave_ open, so the pty doesn't hang up when the program ends; the
      // process itself has to be asked.
      if (!Running()) {
        // Nothing more can come once the program has ended and its output
        // is read; a short grace for the last bytes in flight.
        while (ReadOnce(milliseconds(50))) {
        }
        // The last bytes may have completed what was waited for, and then the end of the program
        // is no failure.
        if (pred()) return true;
        std::ostringstream ended;
        if (term_signal_ != 0) {
          ended << "killed by signal " << term_signal_;
        } else {
          ended << "exit code " << exit_code_;
        }
        ADD_FAILURE_AT(where.file_name(), where.line())
            << "the program ended (" << ended.str() << ") before: " << what << "\n"
            << ScreenDump(true);
        return false;
      }
    }
  }
  ADD_FAILURE_AT(where.file_name(), where.line())
      << "timed out after " << timeout.count() << " ms waiting for: " << what << "\n"
      << ScreenDump(true);
  return false;
}

bool PtyHarness::WaitForText(int row, int column, std::string_view utf8_text, milliseconds timeout,
                             std::source_location where) {
  // TextAt counts cells, not bytes: "─" is three bytes in UTF-8 but one cell.
  const int length = Utf8Length(utf8_text);
  std::ostringstream what;
  what << "\"" << utf8_text << "\" at row " << row << ", column " << column;
  return WaitUntil([&] { return TextAt(row, column, length) == utf8_text; }, what.str(), timeout,
                   where);
}

bool PtyHarness::WaitForTextInRow(int row, std::string_view utf8_text, milliseconds timeout,
                                  std::source_location where) {
  std::ostringstream what;
  what << "\"" << utf8_text << "\" in row " << row;
  return WaitUntil([&] { return RowText(row).find(utf8_text) != std::string::npos; }, what.str(),
                   timeout, where);
}

std::optional<int> PtyHarness::WaitForExit(milliseconds timeout, std::source_location where) {
  const auto deadline = Clock::now() + timeout;
  while (Running()) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE_AT(where.file_name(), where.line())
          << "the program did not end within " << timeout.count() << " ms\n"
          << ScreenDump();
      return std::nullopt;
    }
    // Output is read while waiting, because a program blocked on a full pty could not end.
    ReadOnce(milliseconds(20));
  }
  // Takes the output still in the pty, so that screen checks after the exit see the final state.
  while (ReadOnce(milliseconds(50))) {
  }
  // No program was started, so there is no exit code.
  if (pid_ <= 0) return std::nullopt;
  if (term_signal_ != 0) {
    ADD_FAILURE_AT(where.file_name(), where.line())
        << "the program was killed by signal " << term_signal_ << "\n"
        << ScreenDump();
    return std::nullopt;
  }
  return exit_code_;
}

Cell PtyHarness::CellAt(int row, int column) const {
  Render();
  Cell out;
  // Rows and columns count from 1. Outside the screen the glyph is empty, not a blank, so TextAt
  // returns fewer characters there.
  if (screen_ == nullptr || row < 1 || row > rows_ || column < 1 || column > columns_) {
    out.glyph = "";
    return out;
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // 0 is a cell with nothing written to it, and -1 the second half of a wide character. Both read
  // as a blank.
  if (cell.chars[0] == 0 || cell.chars[0] == static_cast<std::uint32_t>(-1)) {
    out.glyph = " ";
  } else {
    // A cell can hold a base character followed by combining marks.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(out.glyph, cell.chars[i]);
    }
  }
  out.fg = ColourOf(cell.fg, true);
  out.bg = ColourOf(cell.bg, false);
  out.bold = cell.attrs.bold != 0;
  out.blink = cell.attrs.blink != 0;
  // Reported beside the colours, which are not swapped for it.
  out.reverse = cell.attrs.reverse != 0;
  return out;
}

std::string PtyHarness::TextAt(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length; ++c) out += CellAt(row, c).glyph;
  return out;
}

std::string PtyHarness::RowText(int row) const { return TextAt(row, 1, columns_); }

std::string PtyHarness::ScreenDump(bool with_colours) const {
  std::ostringstream out;
  const auto [crow, ccol] = CursorPosition();
  out << "screen " << rows_ << "x" << columns_ << ", cursor at " << crow << "," << ccol
      << (CursorVisible() ? " (visible)" : " (hidden)") << "\n";
  for (int r = 1; r <= rows_; ++r) {
    out << (r < 10 ? " " : "") << r << "|" << RowText(r) << "|\n";
    if (with_colours) {
      std::string fg, bg;
      for (int c = 1; c <= columns_; ++c) {
        const Cell cell = CellAt(r, c);
        fg.push_back(HexOf(cell.fg));
        bg.push_back(HexOf(cell.bg));
      }
      out << "fg|" << fg << "|\nbg|" << bg << "|\n";
    }
  }
  return out.str();
}

std::pair<int, int> PtyHarness::CursorPosition() const {
  Render();
  // Before Start there is no model. {0, 0} can't be mistaken for a position, since those count
  // from 1.
  if (vt_ == nullptr) return {0, 0};
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string_view PtyHarness::RawOutputSince(std::size_t mark) const {
  std::string_view all = raw_;
  // `mark` is an earlier length of the raw output. At or past the end the result is empty, where
  // substr would throw for a mark beyond it. The view points into raw_ and is valid only until
  // more output is read.
  return mark >= all.size() ? std::string_view() : all.substr(mark);
}

termios PtyHarness::ModesNow() const {
  termios t{};
  // Works after the program has ended too, because the harness keeps its own descriptor of the
  // slave. Without one the modes are all zero.
  if (slave_ >= 0) ::tcgetattr(slave_, &t);
  return t;
}

}  // namespace dacfg::e2e
