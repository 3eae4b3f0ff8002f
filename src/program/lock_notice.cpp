// SPDX-License-Identifier: MIT
#include "program/lock_notice.hpp"

#include <chrono>

#include "base/printable.hpp"
#include "console/pc_colours.hpp"
#include "files/editor_lock.hpp"

namespace dacfg {

namespace {

// Overlays a notice on one screen row while a file is locked elsewhere, and undoes it once the
// lock is taken. The first KeepWaiting of a wait saves the row's cells and the console state; each
// call then redraws the text and waits for input or the retry interval. Taken repaints from that
// saved copy, and shown_ tells whether there is one.
constexpr auto kRetry = std::chrono::milliseconds(250);
constexpr int kNoticeRow = kRows;

// The colours numbers that give attribute `attr`.
void SetColoursOf(Console& console, std::uint8_t attr) {
  // Attribute 159, for example, gives foreground 15 plus kBlink and background 1, since bit 7 is
  // blink and not part of the background.
  int foreground = attr & 15;
  if ((attr & 128) != 0) foreground += colour::kBlink;
  console.SetColours(foreground, (attr >> 4) & 7);
}

constexpr char kWaiting[] = ": waiting. Escape ends dacfg.";

// A process's name as the system gives it, which anyone may choose: its
// control bytes written out, cut to `room` characters.
Text ProcessNameText(const std::string& name, int room) {
  return LeftText(Printable(name), room < 0 ? 0 : room);
}

// Another editor in the directory: who it is, when the system says, with
// the end of the row kept whatever its name.
Text EditorNoticeText(const LockConflict& conflict) {
  if (conflict.pid == 0) return " Files in use by another program";
  const Text process = "process " + std::to_string(conflict.pid);
  const Text start = " Files in use by ";
  // For process 1234 the room is 80 - 17 - 12 - 29 - 3 = 19 characters; the 3 are the blank and
  // brackets around the process, and sizeof counts a closing NUL.
  const int room = kColumns - TextLength(start) - TextLength(process) -
                   static_cast<int>(sizeof kWaiting - 1) - 3;
  const Text name = ProcessNameText(conflict.process, room);
  return name.empty() ? start + process : start + name + " (" + process + ")";
}

}  // namespace

Text LockNoticeText(const std::string& file, const LockConflict& conflict) {
  Text text;
  if (file == kEditorLockName) {
    text = EditorNoticeText(conflict) + kWaiting;
  } else {
    text = " " + file + " is locked by another program";
    if (conflict.pid != 0) {
      text += " (process ";
      text += std::to_string(conflict.pid);
      if (!conflict.process.empty()) text += " " + ProcessNameText(conflict.process, kColumns);
      text += ")";
    }
    text += kWaiting;
  }
  text = LeftText(text, kColumns);
  return text + Spaces(kColumns - TextLength(text));
}

bool LockNotice::KeepWaiting(const std::string& file, const LockConflict& conflict) {
  if (!shown_) {
    // Saved on the first call only: a later one would save the notice itself.
    covered_ = console_.grid()[kNoticeRow - 1];
    state_ = console_.state();
    shown_ = true;
  }
  console_.SetColours(colour::kWhite, colour::kRed);
  console_.MoveCursor(kNoticeRow, 1);
  console_.PrintText(LockNoticeText(file, conflict));
  console_.Present();
  console_.keyboard().WaitForInput(std::chrono::duration_cast<Duration>(kRetry));
  for (Text key = console_.PollKey(); !key.empty(); key = console_.PollKey()) {
    // Escape leaves the notice up and shown_ set; other keys typed during the wait are dropped.
    if (key == CharText(27)) return false;
  }
  return true;
}

void LockNotice::Taken(const std::string& /*file*/) {
  if (!shown_) return;
  shown_ = false;
  for (int column = 1; column <= kColumns; ++column) {
    // Cell by cell, because each has its own attribute.
    const Cell cell = covered_[static_cast<std::size_t>(column - 1)];
    SetColoursOf(console_, cell.attr);
    console_.MoveCursor(kNoticeRow, column);
    console_.PrintText(CharText(cell.glyph));
  }
  console_.SetColours(state_.foreground, state_.background, state_.border);
  // A saved column past the last one is brought back to the row's end.
  console_.MoveCursor(state_.row, state_.column > kColumns ? kColumns : state_.column);
  console_.Present();
}

}  // namespace dacfg
