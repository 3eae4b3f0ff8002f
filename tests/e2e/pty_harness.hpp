// SPDX-License-Identifier: MIT
// Runs a program in a pseudo-terminal and shows its output on an emulated
// terminal (libvterm), so end-to-end tests can press keys and look at the
// screen a person would see.
//
// Typical use (designated initializers work: every option has a default):
//
//   TempDir dir;                              // fresh directory, removed after
//   PtyHarness term;
//   ASSERT_TRUE(term.Start({.cwd = dir.path()}));   // runs DACFG_BINARY
//   ASSERT_TRUE(term.WaitForText(22, 28, "Setup configuration file"));
//   term.Send(keys::kRight);
//   ASSERT_TRUE(term.WaitForText(22, 35, "Setup Nodes"));
//   Cell c = term.CellAt(2, 20);              // glyph, PC colours, flags
//   term.Send(keys::kEnter);
//   std::optional<int> status = term.WaitForExit();
//
// Most tests let StartedProgram (started_program.hpp) make the directory,
// put their files there, start the program and wait for its main screen.
//
// Rows and columns are 1-based everywhere, as on the program's screen.
//
// Nothing runs in the background: output is read from the pty only inside
// the calls below (every Wait*, Pump, Settle, WaitForExit). Every wait has a
// deadline; when it passes, the wait adds a test failure at the caller's line
// with a dump of the screen and returns false (or nullopt), so a test can
// never hang. Use ASSERT_TRUE on waits whose failure makes the rest pointless.
//
// What a test looks at (cells, cursor, bells, the cursor's visibility) is a
// fresh terminal model fed everything the program wrote in one piece, split
// only where the test resized the terminal. libvterm 0.1.4 shows a UTF-8
// character that a feed ends inside, after other text, as replacement
// characters, so a model fed the pieces the pty happened to deliver could
// differ from run to run.
//
// Keys: the program tells a lone Escape from the start of a key sequence by
// a short pause, so wait for the screen to react to one key before sending
// the next when the order matters (or send them in one Send call when they
// may arrive together, as fast typing would).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/child_harness.hpp"
#include "support/scratch_files.hpp"

struct VTerm;
struct VTermScreen;

namespace dacfg::e2e {

// Real xterm key sequences.
namespace keys {
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
// The same arrows in application cursor mode (SS3).
inline constexpr std::string_view kUpSs3 = "\x1bOA";
inline constexpr std::string_view kDownSs3 = "\x1bOB";
inline constexpr std::string_view kRightSs3 = "\x1bOC";
inline constexpr std::string_view kLeftSs3 = "\x1bOD";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kHomeSs3 = "\x1bOH";
inline constexpr std::string_view kEndSs3 = "\x1bOF";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kPageUp = "\x1b[5~";
inline constexpr std::string_view kPageDown = "\x1b[6~";
inline constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view kCtrlRight = "\x1b[1;5C";
inline constexpr std::string_view kShiftTab = "\x1b[Z";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kCtrlH = "\x08";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF2 = "\x1bOQ";
inline constexpr std::string_view kF3 = "\x1bOR";
inline constexpr std::string_view kF4 = "\x1bOS";
inline constexpr std::string_view kF5 = "\x1b[15~";
inline constexpr std::string_view kF6 = "\x1b[17~";
inline constexpr std::string_view kF7 = "\x1b[18~";
inline constexpr std::string_view kF8 = "\x1b[19~";
inline constexpr std::string_view kF9 = "\x1b[20~";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kF11 = "\x1b[23~";
inline constexpr std::string_view kF12 = "\x1b[24~";
}  // namespace keys

// A colour that no SGR sequence set: the terminal's default foreground or
// background.
inline constexpr int kDefaultColour = -1;
// A colour that is neither the default nor one of the 16 PC colours
// (a 256-colour index above 15 or an RGB colour).
inline constexpr int kOtherColour = -2;

// The PC colour (0..15) shown by terminal colour index 0..15, and the other
// way round: 1 blue is index 4, 4 red is index 1, 3 cyan is 6, 6 brown is 3,
// the others keep their number; 8..15 likewise. The mapping is its own
// inverse.
int PcColourOfIndex(int index);

// One cell as a person sees it.
struct Cell {
  std::string glyph;        // UTF-8; " " for a cell that was erased or never written
  int fg = kDefaultColour;  // PC colour 0..15, kDefaultColour or kOtherColour
  int bg = kDefaultColour;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

struct StartOptions {
  // The program and its arguments; empty runs DACFG_BINARY without arguments.
  std::vector<std::string> argv{};
  // Working directory of the program; empty keeps the test's own.
  std::string cwd{};
  // The whole environment of the program, as "NAME=value". ASAN_OPTIONS,
  // UBSAN_OPTIONS and LSAN_OPTIONS of the test are passed on unless given.
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  int rows = 25;
  int columns = 80;
  // When set, standard input (or output) is opened from (or onto) this file
  // instead of the pty, e.g. "/dev/null". Standard error stays on the pty.
  std::string stdin_file{};
  std::string stdout_file{};
  // Pass the emulated terminal's replies (to queries such as cursor position
  // reports) back to the program. Off: the program gets no answers. The
  // replies come from a model fed as the output arrives, since they cannot
  // wait for the rest of it.
  bool answer_queries = false;
};

// Runs DACFG_BINARY (or any program) on a pty watched by a libvterm screen.
class PtyHarness : public ChildHarness {
 public:
  PtyHarness();
  // Kills the program if it still runs. A sanitizer report in its output
  // fails the test.
  ~PtyHarness() override;
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  // Starts the program. Returns false (and adds a failure) if the pty or the
  // process cannot be created. Call once per harness.
  bool Start(const StartOptions& options = {},
             std::source_location where = std::source_location::current());

  // Writes bytes to the program's terminal as typed keys.
  void Send(std::string_view bytes);
  // Changes the terminal's size, as a window resize does: the emulated
  // screen and the pty take the new size and the program gets SIGWINCH.
  void Resize(int rows, int columns);

  // Waits until pred() holds (checked after every read). `what` names the
  // expectation in the failure message.
  bool WaitUntil(const std::function<bool()>& pred, std::string_view what,
                 milliseconds timeout = kDefaultTimeout,
                 std::source_location where = std::source_location::current());
  // Waits until the screen shows utf8_text starting at row, column.
  bool WaitForText(int row, int column, std::string_view utf8_text,
                   milliseconds timeout = kDefaultTimeout,
                   std::source_location where = std::source_location::current());
  // Waits until utf8_text appears anywhere in the row.
  bool WaitForTextInRow(int row, std::string_view utf8_text, milliseconds timeout = kDefaultTimeout,
                        std::source_location where = std::source_location::current());

  // Waits for the program to end. Its exit code, or nullopt (with a failure)
  // on timeout or when a signal ended it. The remaining output is read first.
  std::optional<int> WaitForExit(milliseconds timeout = kDefaultTimeout,
                                 std::source_location where = std::source_location::current());

  // The screen.
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  Cell CellAt(int row, int column) const;
  // The glyphs of columns column..column+length-1 of a row, as UTF-8.
  std::string TextAt(int row, int column, int length) const;
  // The whole row, `columns()` glyphs.
  std::string RowText(int row) const;
  // Every row, numbered; with colours, each row is followed by its
  // foreground and background as hex digits ('.' default, '?' other).
  std::string ScreenDump(bool with_colours = false) const;
  // 1-based position of the terminal's cursor.
  std::pair<int, int> CursorPosition() const;

  // Terminal properties as the program left them.
  bool CursorVisible() const;
  bool CursorEverHidden() const;
  // Whether the program ever switched to the alternate screen (it never
  // should: the last screen must stay visible after the end).
  bool AltScreenEverUsed() const;
  int BellCount() const;

  // Every byte the program wrote to the pty, in order.
  const std::string& RawOutput() const { return raw_; }
  // Bytes written since RawOutput().size() was `mark`.
  std::string_view RawOutputSince(std::size_t mark) const;

  // Terminal modes of the pty (read through its slave side, which the harness
  // keeps open): as they were just before the start, and now.
  const termios& ModesAtStart() const { return modes_at_start_; }
  termios ModesNow() const;

 private:
  bool ReadOnce(milliseconds wait) override;
  std::string FailureDump() const override { return ScreenDump(); }
  void Feed(const char* bytes, std::size_t length);
  // Brings the rendered model up to date with the output: a fresh model
  // fed all of it at once. Does nothing while nothing new was written.
  void Render() const;

  friend struct HarnessCallbacks;  // libvterm's callbacks, in the .cpp

  // The model that answers the program's queries, fed as output arrives;
  // only with answer_queries.
  VTerm* live_ = nullptr;
  // The model every look at the screen reads, and how much of the output
  // and how many of the resizes it has taken.
  mutable VTerm* vt_ = nullptr;
  mutable VTermScreen* screen_ = nullptr;
  mutable std::size_t rendered_bytes_ = 0;
  mutable std::size_t rendered_resizes_ = 0;
  mutable bool rendered_ = false;
  // A resize, and how many output bytes came before it.
  struct ResizeAt {
    std::size_t offset;
    int rows;
    int columns;
  };
  std::vector<ResizeAt> resizes_;
  bool started_ = false;
  int start_rows_ = 25;
  int start_columns_ = 80;
  int rows_ = 25;
  int columns_ = 80;
  int master_ = -1;
  int slave_ = -1;
  bool answer_queries_ = false;
  // Seen by the rendered model.
  mutable bool cursor_visible_ = true;
  mutable bool cursor_ever_hidden_ = false;
  mutable bool alt_screen_ever_ = false;
  mutable int bells_ = 0;
  std::string raw_;
  termios modes_at_start_{};
};

// A fresh directory, removed with its contents at the end, and the whole
// files the program reads and writes.
using TempDir = test::TempDirectory;
using test::ReadFile;
using test::WriteFile;

}  // namespace dacfg::e2e
