// SPDX-License-Identifier: MIT
#include "program/fatal_report.hpp"

namespace dacfg {

int ReportFatalError(Console& console, RecordFiles& files, const FatalErrorException& error) {
  console.WriteTeletype("\r\n" + FatalReportLine(error) + "\r\n");
  Keyboard& keyboard = console.keyboard();
  if (keyboard.IsInteractive()) {
    // Appended rather than copied whole, which the optimiser may do in pieces
    // and leave "syste" in the binary for lintian to take as a misspelling.
    static const Text kHitAnyKey = Text("\r\n").append("Hit any key to return to system");
    console.WriteTeletype(kHitAnyKey);
    console.Pause(kFatalPause);
    while (keyboard.TakeKey()) {
    }
    for (;;) {
      if (keyboard.TakeKey()) break;
      console.Present();
      keyboard.WaitForInput(std::nullopt);
    }
    console.WriteTeletype("\r\n");
  }
  console.Present();
  try {
    files.CloseAllFiles();
  } catch (const FatalErrorException&) {
    // The report stands; a second failure while closing adds nothing to it.
  }
  return static_cast<int>(error.code);
}

}  // namespace dacfg
