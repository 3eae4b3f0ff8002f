// SPDX-License-Identifier: MIT
// What the terminal and the door share: the console's three seams over a
// line (link.hpp). The grid goes out as bytes through the screen writer,
// only the cells that changed, paced to the line; keys come in as bytes,
// stamped with their arrival (key_input.hpp) and decoded (key_decoder.hpp);
// and every wait sleeps in select(2) on the input and the signal pipe, so no
// processor time is spent between keys or animation steps.
//
// The platform owns the decoder, the writer and the pacing, and calls down
// into its link for what differs between a terminal and a door: how bytes
// come and leave, and how the screen's size is known. A screen whose size
// the link cannot tell is asked (the cursor sent to the far corner, its
// place reported); the keys typed before the answer wait for the first
// screen, and a key typed on a screen too small asks again.
//
// A hang-up (the end of the input, a read error, output the other end no
// longer takes, SIGHUP) ends the program as status 129, but only once every
// key read before it is taken: no more is read, nothing more is sent once
// the output is gone, and the keys already read are decoded and handed out
// (a lone Escape among them after its wait) until none is left. Output
// found lost first reads, without waiting, the keys the input already
// holds; the size question then waits no more (80 x 25).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_io.hpp"
#include "platform/key_decoder.hpp"
#include "platform/line_pacing.hpp"
#include "platform/link.hpp"
#include "platform/platform_error.hpp"
#include "platform/screen_writer.hpp"
#include "platform/terminal_modes.hpp"

namespace dacfg {

// The time on the monotonic clock (key_input.hpp) the platforms wait by.
inline Duration Now() { return MonotonicNow(); }

// The Escape wait: ESCDELAY milliseconds (0 to 60000) where it is set, as
// for every program on the terminal library; kEscapeDelay otherwise.
Duration EscapeDelay();

// How long a screen asked for its size has to answer before 80 x 25 is
// taken.
inline constexpr Duration kSizeAnswerWait = std::chrono::seconds(1);

// What a platform is made of; the link's Open puts it together.
struct PlatformParts {
  std::unique_ptr<Link> link;
  KeyDecoder decoder;
  TerminalCaps caps;
  // The terminal the keys come from, when there is one: raw while the
  // program runs.
  TerminalModes modes;
  // What the line carries, in bytes a second (a drop file's baud rate over
  // 10): the updates no key asked for keep within a share of it
  // (line_pacing.hpp). 0: unknown; the output queue paces them wherever the
  // system counts it.
  long line_rate = 0;
  // A write to a pipe nobody reads is a hang-up the write sees (EPIPE), not
  // a signal that ends the program.
  bool broken_pipe_hangs_up = false;
};

class Platform final : public Display, public Keyboard, public Clock {
 public:
  // Opens the signal pipe and installs the handlers (signals.hpp);
  // PlatformError when they cannot be set up. Nothing is sent yet.
  explicit Platform(PlatformParts parts);
  ~Platform() override;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Starts the screens: raw modes, the bytes the writer's capabilities send
  // first, and the screen's size, from the link or asked (at most
  // kSizeAnswerWait, the keys typed meanwhile kept; then 80 x 25). The
  // first screen goes at the next present. TerminationRequested (129) when
  // the line hung up with no key left to take.
  void Start();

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
  // more than once; the destructor calls it at the last grid's cursor.
  void Restore(int cursor_row, int cursor_column);

  // The line before the screens start (or in place of them), as a teletype.
  // While a RawKeys lives, a terminal's keys reach the program one by one
  // and unechoed; its modes are as found again after it.
  class RawKeys {
   public:
    explicit RawKeys(const Platform& platform);
    ~RawKeys();
    RawKeys(const RawKeys&) = delete;
    RawKeys& operator=(const RawKeys&) = delete;

   private:
    const Platform& platform_;
  };
  // Sends text (plain lines: no control byte but CR and LF) as it is.
  void Say(std::string_view text);
  // The line the caller is typing on (a prompt and its echo), said again
  // after the line that answers a telnet "are you there"; empty: none.
  void TypingOn(std::string_view line) { typing_on_ = line; }
  // The next key typed, waiting at most wait (none when a key is already
  // read); nothing when none came. TerminationRequested (129) once the line
  // hung up and no key read before is left.
  std::optional<KeyEvent> AwaitKey(Duration wait);
  // Says text and waits for a key, at most wait, in raw modes.
  void Notice(std::string_view text, Duration wait);
  // Overwrites the keys taken so far where the platform kept them (a
  // password's, once checked).
  void WipeTakenKeys() { decoder_.WipeDecoded(); }

 private:
  // Sends bytes, all of them, while the other end takes them; throws
  // TerminationRequested when a signal ends the program meanwhile.
  void Send(std::string_view bytes);
  // Sends bytes no update carries (a notice, a question), counted on the line.
  void Emit(std::string_view bytes, bool unasked = false);
  // Once the output is lost: what the input already holds is read, and
  // nothing after it.
  void TakeWaitingKeys();
  void InstallHandlers() const;
  void EnterProgramMode();
  void LeaveProgramMode();
  // Reads the input and the signals; waits at most timeout (none: until
  // something happens). True when the wait ran out with nothing to read and
  // no signal. left, if given, gets the part of timeout not slept (zero when
  // it ran out).
  bool Service(std::optional<Duration> timeout, Duration* left = nullptr);
  void HandleSignals();
  void ReadInput();
  // After a hang-up: ends the program (129) when no key read before is left
  // to take (a screen too small takes none).
  void EndWhenNoKeyLeft() const;
  // The window's size from the link, after a resize or a stop; true when it
  // told one.
  bool LookAtWindow();
  // The next key from the decoder, taking an answer to the size question on
  // the way.
  std::optional<KeyEvent> Decode();
  // Draws the last grid again, all of it (after the screen was changed
  // behind the writer's back).
  void Redraw();
  // The size question: asked, answered (from a report or the link), waited
  // for at start.
  void AskSize();
  void TakeSizeAnswer();
  void SizeGiven(ScreenSize size);
  void AwaitSize();
  // Shows the other end that the program is there.
  void AnswerAreYouThere();
  // Keys typed while the screen is too small.
  void WhileTooSmall();
  std::string TooSmallNotice() const;
  bool SizeOk() const { return size_.rows >= kRows && size_.columns >= kColumns; }

  std::unique_ptr<Link> link_;
  KeyDecoder decoder_;
  ScreenWriter writer_;
  TerminalModes modes_;
  LinePacing pacing_;
  bool broken_pipe_hangs_up_;
  // A key was taken and its answer is on the way: every update goes at once
  // until the program looks for the next key after one was sent. The first
  // screen answers the caller's coming.
  bool answer_due_ = true;
  bool sent_since_key_ = false;
  // An update was held back for the line: the next wait looks again soon.
  bool held_back_ = false;
  bool active_ = false;
  // The other end took no more output: nothing more is sent.
  bool output_gone_ = false;
  // No key will come any more: the input is not read again.
  bool hung_up_ = false;
  bool have_grid_ = false;
  // The last grid, when the writer does not hold it (grid_kept_).
  Grid grid_{};
  bool grid_kept_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  ScreenSize size_;
  bool notice_shown_ = false;
  // A report was written below the screen's own text before any grid: the
  // screen keeps that text, and the grid is not shown.
  bool teletype_ = false;
  // The last pause ended by its time limit with nothing to read and no
  // signal; taken by the next look at the keyboard.
  bool quiet_ = false;
  // The link cannot tell the window's size: the screen is asked.
  bool asks_size_ = false;
  bool question_open_ = false;
  Duration asked_at_{};
  // The keys decoded while the size question was waited for at start.
  std::deque<KeyEvent> held_keys_;
  // The answer to "are you there" covers part of the bottom row, until the
  // next key.
  bool answer_shown_ = false;
  std::string typing_on_;  // see TypingOn
  // Rows written since the writer last looked at them.
  std::uint32_t changed_rows_ = ScreenWriter::kEveryRow;
  std::string update_;  // the bytes of one update, its room kept from one to the next
};

}  // namespace dacfg
