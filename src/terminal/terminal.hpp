// SPDX-License-Identifier: MIT
// The real terminal: raw keyboard, the grid presented on the screen, timed
// pauses, window resizes and signals. Implements the console's three seams.
//
// Two ways out: a terminal that the terminal database describes, or a door:
// standard input and output as a BBS hands them to its door (a socket, a
// pipe, a pseudo-terminal), spoken to in ANSI-BBS. A door asks the caller for
// the screen's size at start, changes terminal modes only where standard
// input is a terminal, and ends as on a hang-up (status 129) at the end of
// its input, on a read or write error, or when the caller takes no output for
// kDoorWriteDeadline.
//
// While the program waits it sleeps in select(2) on the terminal and a
// signal pipe: no processor time is spent between keys or animation steps.
// Input is read as it arrives, each read stamped with its arrival for the
// key decoder (key_input.hpp), and only while less than 4 KiB of it waits
// to be decoded.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "console/console_io.hpp"
#include "terminal/charset.hpp"
#include "terminal/door_output.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/key_input.hpp"
#include "terminal/screen_writer.hpp"

namespace dacfg {

// Thrown from a wait when the program must end at once: a signal whose
// default is to end the process (SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM,
// ...; status 128 + its number) or the terminal went away (status 129).
// Not a failure of the program's own, so it has no error code: main exits
// with the status after closing the files and restoring the terminal.
struct TerminationRequested : Error {
  explicit TerminationRequested(int exit_status) : status(exit_status) {}
  const char* what() const noexcept override { return "ended by a signal or a lost terminal"; }

  int status;
};

struct TerminalOptions {
  // A door on standard input and output instead of a terminal.
  bool door = false;
};

// How long a door waits for the caller's answer to the size question before
// it takes 80 x 25, and for the caller to take an update before it ends.
inline constexpr Duration kDoorSizeWait = std::chrono::seconds(1);
inline constexpr Duration kDoorWriteDeadline = std::chrono::seconds(10);

class Terminal : public Display, public Keyboard, public Clock {
 public:
  // Takes over the terminal on standard input and output, its glyphs in
  // charset (nothing: the choice of DefaultCharset for TERM and the locale;
  // for a door, cp437). Gives nothing and sets *error when they are not a
  // terminal (a door needs none) or the signals cannot be set up.
  static std::unique_ptr<Terminal> Open(std::optional<Charset> charset, std::string* error,
                                        const TerminalOptions& options = {});
  ~Terminal() override;

  void RowsChanged(std::uint32_t rows) override { changed_rows_ |= rows; }
  void Present(const Grid& grid, int cursor_row, int cursor_column) override;
  void Bell() override;
  void Teletype(std::string_view text) override;
  std::optional<KeyEvent> TakeKey() override;
  void WaitForInput(std::optional<Duration> limit) override;
  bool IsInteractive() const override { return true; }
  void Pause(Duration d) override;

  // Hands the terminal back: modes as found, cursor visible at (row, column)
  // of the grid, colours reset. The screen keeps the last grid. Safe to call
  // more than once.
  void Restore(int cursor_row, int cursor_column);

 private:
  Terminal();
  void EnterProgramMode();
  void LeaveProgramMode();
  // Reads what the terminal sent, handles signals; waits at most timeout.
  // True when the wait ran out with nothing to read and no signal. left, if
  // given, gets the part of timeout not slept (zero when it ran out).
  bool Service(std::optional<Duration> timeout, Duration* left = nullptr);
  void HandleSignals();
  // Reads the signal pipe; ends the program (throws) for every signal whose
  // default is to end the process, keeps the others for HandleSignals.
  void TakeSignals();
  void ReadInput();
  void QuerySize();
  void InstallHandlers();
  // A door: sends the size question; takes the caller's answer.
  void AskSize();
  void TakeSizeAnswer();
  // A door on a screen too small: the keys typed are dropped and the size
  // asked again, since no resize signal comes through a door.
  void DropKeysWhileTooSmall();
  void Write(const std::string& bytes);
  void Redraw();
  bool SizeOk() const { return rows_ >= kRows && columns_ >= kColumns; }

  termios saved_{};
  bool active_ = false;
  bool have_grid_ = false;
  // The last grid, when the writer does not hold it (grid_kept_).
  Grid grid_{};
  bool grid_kept_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int rows_ = 0;
  int columns_ = 0;
  bool notice_shown_ = false;
  // A report was written below the terminal's own text before any screen:
  // the terminal keeps that text, and the grid is not shown.
  bool teletype_ = false;
  // The last pause ended by its time limit with nothing to read and no
  // signal; taken by the next look at the keyboard.
  bool quiet_ = false;
  // Rows written since the writer last looked at them.
  std::uint32_t changed_rows_ = ScreenWriter::kEveryRow;
  std::uint32_t pending_signals_ = 0;  // bit n: signal n arrived
  int ending_signal_ = 0;              // the first signal that ends the program
  std::unique_ptr<ScreenWriter> writer_;
  std::string update_;  // the bytes of one update, its room kept from one to the next
  KeyDecoder decoder_;
  KeyInput input_{STDIN_FILENO};
  // A door (door_), its output and the keys decoded while it waited for the
  // answer to its size question. tty_: standard input is a terminal, whose
  // modes are changed and restored.
  bool door_ = false;
  bool tty_ = true;
  bool output_lost_ = false;
  std::unique_ptr<DoorOutput> output_;
  std::deque<KeyEvent> held_keys_;
  bool question_open_ = false;
  Duration asked_at_{};
};

}  // namespace dacfg
