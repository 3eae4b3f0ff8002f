// SPDX-License-Identifier: MIT
#include "door/drop_file.hpp"

#include <fcntl.h>
#include <string.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/decimal_number.hpp"
#include "base/printable.hpp"
#include "platform/platform_error.hpp"

namespace dacfg {

namespace {

// No number of a drop file is larger (a baud rate, a level, a handle).
constexpr long kLargestNumber = 999'999'999;

// DOOR32.SYS: at least this many lines. DOOR.SYS: the short form exactly,
// or the long form and more.
constexpr int kDoor32Lines = 11;
constexpr int kDoorSysShortLines = 31;
constexpr int kDoorSysLongLines = 52;
// DOOR.SYS: the password line, never read.
constexpr int kPasswordLine = 14;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<long> Number(std::string_view text) {
  return DecimalNumber(Trimmed(text), kLargestNumber);
}

// The lines of a file, each without its CR LF or LF; a last line without a
// line end counts. Only the lines asked for are copied.
class Lines {
 public:
  explicit Lines(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      start = next;
    }
  }
  int count() const { return static_cast<int>(lines_.size()); }
  // Line n (from 1); empty past the end.
  std::string_view operator[](int n) const {
    return n >= 1 && n <= count() ? lines_[static_cast<std::size_t>(n - 1)] : std::string_view();
  }

 private:
  std::vector<std::string_view> lines_;
};

[[noreturn]] void Malformed(const std::string& path, int line, const std::string& what) {
  throw PlatformError(Printable(path) + ":" + std::to_string(line) + ": " + what);
}

long NumberAt(const Lines& lines, int n, const std::string& path, const char* what) {
  const std::optional<long> value = Number(lines[n]);
  if (!value) Malformed(path, n, std::string(what) + " is not a number");
  return *value;
}

[[noreturn]] void WrongLineCount(const Lines& lines, const std::string& path,
                                 const std::string& form_lines) {
  const int n = lines.count();
  throw PlatformError(Printable(path) + ": " + std::to_string(n) + (n == 1 ? " line" : " lines") +
                      "; " + form_lines);
}

// A number where a line may hold none: a record number or node that is
// missing tells the check and the log so, and ends nothing.
std::optional<long> OptionalNumberAt(const Lines& lines, int n) { return Number(lines[n]); }

bool IsComPort(std::string_view line) {
  line = Trimmed(line);
  if (line.size() < 4 || (line[0] | 0x20) != 'c' || (line[1] | 0x20) != 'o' ||
      (line[2] | 0x20) != 'm') {
    return false;
  }
  line.remove_prefix(3);
  if (line.back() == ':') line.remove_suffix(1);
  return Number(line).has_value();
}

DropFile ParseDoor32(const Lines& lines, const std::string& path) {
  if (lines.count() < kDoor32Lines) {
    WrongLineCount(lines, path, "a DOOR32.SYS has at least " + std::to_string(kDoor32Lines));
  }
  DropFile d;
  d.form = DropFileForm::kDoor32Sys;
  d.comm_type = static_cast<int>(NumberAt(lines, 1, path, "the comm type"));
  d.handle = NumberAt(lines, 2, path, "the comm or socket handle");
  d.baud = NumberAt(lines, 3, path, "the baud rate");
  d.record = OptionalNumberAt(lines, 5);
  d.real_name = std::string(lines[6]);
  d.alias = std::string(lines[7]);
  d.security_level = NumberAt(lines, 8, path, "the security level");
  d.ansi = NumberAt(lines, 10, path, "the emulation") != 0;
  d.node = OptionalNumberAt(lines, 11);
  return d;
}

DropFile ParseDoorSys(const Lines& lines, const std::string& path) {
  if (lines.count() != kDoorSysShortLines && lines.count() < kDoorSysLongLines) {
    WrongLineCount(lines, path,
                   "a DOOR.SYS has " + std::to_string(kDoorSysShortLines) + " or at least " +
                       std::to_string(kDoorSysLongLines));
  }
  DropFile d;
  d.form = DropFileForm::kDoorSys;
  d.baud = NumberAt(lines, 2, path, "the baud rate");
  d.node = OptionalNumberAt(lines, 4);
  d.real_name = std::string(lines[10]);
  static_assert(kPasswordLine != 15 && kPasswordLine != 10, "the password line is never read");
  d.security_level = NumberAt(lines, 15, path, "the security level");
  const std::string_view graphics = Trimmed(lines[20]);
  const bool no_graphics =
      graphics.size() == 2 && (graphics[0] | 0x20) == 'n' && (graphics[1] | 0x20) == 'g';
  d.ansi = !no_graphics;
  d.record = OptionalNumberAt(lines, 26);
  d.sysop_name = std::string(lines[35]);
  d.alias = std::string(lines[36]);
  return d;
}

}  // namespace

DropFile ParseDropFile(std::string_view bytes, const std::string& path) {
  const Lines lines(bytes);
  if (lines.count() == 0) Malformed(path, 1, "the file is empty");
  if (IsComPort(lines[1])) return ParseDoorSys(lines, path);
  const std::optional<long> comm_type = Number(lines[1]);
  if (comm_type && *comm_type <= 2) return ParseDoor32(lines, path);
  Malformed(path, 1,
            "neither DOOR32.SYS (a comm type 0, 1 or 2 on line 1) nor DOOR.SYS (a port such as "
            "COM1: on line 1)");
}

DropFile ReadDropFile(FileSystem& fs, const std::string& path) {
  const std::string shown = Printable(path);
  const auto refused = [&](int error) {
    return PlatformError(shown + ": " + std::strerror(error));
  };
  // Not blocking: a FIFO in its place has no writer.
  const Opened opened = fs.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (!opened.is_open()) throw refused(-opened.error);
  File& file = *opened.file;
  FileStatus status;
  if (const int r = file.Status(status); r < 0) throw refused(-r);
  std::uint8_t probe = 0;
  if (!status.regular()) {
    if (file.Read(&probe, 1) == -EISDIR) throw PlatformError(shown + ": is a directory");
    throw PlatformError(shown + ": not a regular file");
  }
  if (status.size > static_cast<std::int64_t>(kDropFileLimit)) {
    throw PlatformError(shown + ": too large for a drop file (" + std::to_string(status.size) +
                        " bytes; at most " + std::to_string(kDropFileLimit) + ")");
  }
  // One byte more than the limit, to see a file that grew meanwhile.
  std::string bytes(kDropFileLimit + 1, '\0');
  // DOOR.SYS holds the caller's password: the bytes read are wiped however
  // this ends.
  const struct Wiped {
    std::string& bytes;
    ~Wiped() { explicit_bzero(bytes.data(), bytes.size()); }
  } wiped{bytes};
  const std::int64_t read =
      ReadUntilFull(file, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  if (read < 0) throw refused(static_cast<int>(-read));
  const auto got = static_cast<std::size_t>(read);
  if (got > kDropFileLimit) {
    throw PlatformError(shown + ": too large for a drop file (at most " +
                        std::to_string(kDropFileLimit) + " bytes)");
  }
  return ParseDropFile(std::string_view(bytes.data(), got), path);
}

}  // namespace dacfg
