// SPDX-License-Identifier: MIT
#include "door/entry_log.hpp"

#include <syslog.h>

#include <cstdint>
#include <cstdio>
#include <optional>

namespace dacfg {

namespace {

class SyslogEntryLog final : public EntryLog {
 public:
  SyslogEntryLog() { openlog("dacfg", LOG_PID, LOG_AUTHPRIV); }
  ~SyslogEntryLog() override { closelog(); }
  SyslogEntryLog(const SyslogEntryLog&) = delete;
  SyslogEntryLog& operator=(const SyslogEntryLog&) = delete;
  void Write(bool refusal, std::string_view line) override {
    const std::string text(line);
    syslog(LOG_AUTHPRIV | (refusal ? LOG_WARNING : LOG_NOTICE), "%s", text.c_str());
  }
};

class StderrEntryLog final : public EntryLog {
 public:
  void Write(bool /*refusal*/, std::string_view line) override {
    const std::string text = "dacfg: " + std::string(line) + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }
};

std::string Shown(const std::optional<long>& n) { return n ? std::to_string(*n) : "-"; }

}  // namespace

std::unique_ptr<EntryLog> SystemEntryLog() { return std::make_unique<SyslogEntryLog>(); }

std::unique_ptr<EntryLog> StandardErrorEntryLog() { return std::make_unique<StderrEntryLog>(); }

std::string LoggedName(std::string_view name) {
  const bool cut = name.size() > kLoggedNameLimit;
  if (cut) name = name.substr(0, kLoggedNameLimit);
  // Printable ASCII alone is kept: a byte of 128 or more, of code page 437
  // or of UTF-8 as the BBS wrote it, could be part of a character that
  // turns the rest of the line around (U+202E) or breaks it (U+2028).
  std::string quoted = "\"";
  for (const char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "\"" + (cut ? "..." : "");
}

std::string EntryLine(const DropFile* caller, std::string_view outcome) {
  std::string line = "door entry: ";
  if (caller != nullptr) {
    line += "node " + Shown(caller->node) + ", record " + Shown(caller->record) + ", level " +
            std::to_string(caller->security_level) + ", real name " +
            LoggedName(caller->real_name) + ", alias " + LoggedName(caller->alias) + ": ";
  }
  return line + std::string(outcome);
}

}  // namespace dacfg
