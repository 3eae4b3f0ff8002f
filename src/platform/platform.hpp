// SPDX-License-Identifier: MIT
// What the terminal and the door share: the console's three seams over a
// byte stream. The grid goes out as bytes through the screen writer, only
// the cells that changed; keys come in as bytes, stamped with their arrival
// (key_input.hpp) and decoded (key_decoder.hpp); and every wait sleeps in
// select(2) on the input and the signal pipe, so no processor time is spent
// between keys or animation steps.
//
// Each platform says how its bytes leave (Send), and answers the few things
// that differ between a terminal and a door through the hooks below: a
// window resize, a screen too small, keys decoded ahead of the first screen.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_io.hpp"
#include "platform/key_decoder.hpp"
#include "platform/key_input.hpp"
#include "platform/line_pacing.hpp"
#include "platform/platform_error.hpp"
#include "platform/screen_writer.hpp"

namespace dacfg {

// The time on the monotonic clock (key_input.hpp) the platforms wait by.
inline Duration Now() { return MonotonicNow(); }

// The Escape wait: ESCDELAY milliseconds (0 to 60000) where it is set, as
// for every program on the terminal library; kEscapeDelay otherwise.
Duration EscapeDelay();

class Platform : public Display, public Keyboard, public Clock {
 public:
  ~Platform() override = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  void RowsChanged(std::uint32_t rows) override { changed_rows_ |= rows; }
  void Present(const Grid& grid, int cursor_row, int cursor_column) override;
  void Bell() override;
  void Teletype(std::string_view text) override;
  std::optional<KeyEvent> TakeKey() override;
  void WaitForInput(std::optional<Duration> limit) override;
  bool IsInteractive() const override { return true; }
  void Pause(Duration d) override;

  // Hands the screen back: modes as found, cursor visible at (row, column)
  // of the grid, colours reset. The screen keeps the last grid. Safe to call
  // more than once; the destructor of each platform calls it.
  void Restore(int cursor_row, int cursor_column);

 protected:
  // Restore at the cursor of the last grid: what each platform's
  // destructor calls.
  void RestoreAtCursor() { Restore(cursor_row_, cursor_column_); }

  // Keys are read from input_fd; the grid goes out through Send, to
  // output_fd (where a fault of the program's own writes the bytes that
  // hand the screen back).
  Platform(int input_fd, int output_fd);

  // Sends bytes to the screen, all of them; throws TerminationRequested when
  // the screen is gone (129) or a signal ends the program meanwhile.
  virtual void Send(std::string_view bytes) = 0;
  // The last bytes, at the hand-back: a screen that takes nothing is waited
  // for a moment only, and a failure is no news any more.
  virtual void SendLast(std::string_view bytes) = 0;
  // Answers to what differs between the platforms; by default nothing.
  // After SIGWINCH:
  virtual void SizeChanged() {}
  // After the program was stopped and continued, the screen taken again:
  virtual void Resumed() {}
  // A look at the keyboard while the screen is too small (the keys wait):
  virtual void WhileTooSmall() {}
  // Keys decoded before they could be taken, handed out before the decoder's:
  virtual bool HasHeldKey() const { return false; }
  virtual std::optional<KeyEvent> TakeHeldKey() { return std::nullopt; }
  // After each look at the decoder:
  virtual void Decoded() {}
  // After input was read from input_fd:
  virtual void InputRead() {}
  // The handlers of the program's signals (signals.hpp); a platform may add
  // its own.
  virtual void InstallHandlers();
  // The notice shown in place of the grid on a screen smaller than 80 x 25.
  virtual std::string TooSmallNotice() const;

  // The modes of terminal fd are made raw while the program runs and put
  // back at the end; false (errno set) when fd is no terminal or its modes
  // cannot be read. Call before EnterProgramMode.
  bool TakeTerminalModes(int fd);
  bool HasTerminalModes() const { return modes_fd_ >= 0; }
  // The line carries this many bytes a second (a drop file's baud rate over
  // 10): the updates no key asked for keep within a share of it
  // (line_pacing.hpp). Unknown (0) by default; the output queue paces them
  // wherever the system counts it.
  void SetLineRate(long bytes_per_second);
  // Sends bytes no update carries (a notice, a question), counted on the line.
  void Emit(std::string_view bytes, bool unasked = false);
  // The terminal's modes raw (on) or as found (off), when there is one.
  void RawModes(bool on);
  // Starts the program's screen: raw modes, the bytes the writer's
  // capabilities send first. The writer must be set.
  void EnterProgramMode();
  void LeaveProgramMode();
  // Reads the input and the signals; waits at most timeout (none: until
  // something happens). True when the wait ran out with nothing to read and
  // no signal. left, if given, gets the part of timeout not slept (zero when
  // it ran out).
  bool Service(std::optional<Duration> timeout, Duration* left = nullptr);
  // Reads the signal pipe; ends the program (throws) for every signal whose
  // default is to end the process, keeps the others for the next Service.
  void TakeSignals();
  // Draws the last grid again, all of it (after the screen was changed
  // behind the writer's back).
  void Redraw();
  void SetSize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
  }
  bool SizeKnown() const { return rows_ > 0; }
  bool SizeOk() const { return rows_ >= kRows && columns_ >= kColumns; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // A notice in place of the grid is up.
  bool NoticeShown() const { return notice_shown_; }
  // The program mode is on (and the screen not lost).
  bool Active() const { return active_; }
  void Lost() { active_ = false; }

  KeyDecoder decoder_;
  KeyInput input_;
  std::unique_ptr<ScreenWriter> writer_;

 private:
  void HandleSignals();
  void ReadInput();

  int output_fd_;
  LinePacing pacing_;
  // A key was taken and its answer is on the way: every update goes at once
  // until the program looks for the next key after one was sent. The first
  // screen answers the caller's coming.
  bool answer_due_ = true;
  bool sent_since_key_ = false;
  // An update was held back for the line: the next wait looks again soon.
  bool held_back_ = false;
  std::optional<termios> saved_modes_;
  int modes_fd_ = -1;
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
  // A report was written below the screen's own text before any grid: the
  // screen keeps that text, and the grid is not shown.
  bool teletype_ = false;
  // The last pause ended by its time limit with nothing to read and no
  // signal; taken by the next look at the keyboard.
  bool quiet_ = false;
  // Rows written since the writer last looked at them.
  std::uint32_t changed_rows_ = ScreenWriter::kEveryRow;
  std::uint32_t pending_signals_ = 0;  // bit n: signal n arrived
  int ending_signal_ = 0;              // the first signal that ends the program
  std::string update_;  // the bytes of one update, its room kept from one to the next
};

}  // namespace dacfg
