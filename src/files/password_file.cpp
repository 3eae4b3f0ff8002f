// SPDX-License-Identifier: MIT
#include "files/password_file.hpp"

#include <crypt.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "base/printable.hpp"

namespace dacfg {

namespace {

// The methods a password file may use: yescrypt and SHA-512 crypt.
constexpr const char* kMethods[] = {"$y$", "$6$"};

// crypt_rn's work space, wiped however it is left: it holds the phrase's
// hash and the state it was made with.
struct CryptData {
  crypt_data data{};
  CryptData() = default;
  CryptData(const CryptData&) = delete;
  CryptData& operator=(const CryptData&) = delete;
  ~CryptData() { explicit_bzero(&data, sizeof data); }
};

// A copy of bytes as a C string, wiped when it goes.
class WipedString {
 public:
  explicit WipedString(std::string_view bytes) : text_(bytes) {}
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;
  ~WipedString() { explicit_bzero(text_.data(), text_.size()); }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

// a == b, in a time that depends on their lengths only.
bool SameInConstantTime(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference = static_cast<unsigned char>(difference | (x ^ y));
  }
  return difference == 0;
}

// The hash of phrase in the setting of hash, or nothing; the work space
// holds it.
const char* Crypt(const char* phrase, const std::string& setting, CryptData& work) {
  const char* out = crypt_rn(phrase, setting.c_str(), &work.data, sizeof work.data);
  return out == nullptr || out[0] == '*' ? nullptr : out;
}

std::string Shown(const std::string& path) { return Printable(path); }

// Who may write the file or its directory, by its status: the problem, or
// empty.
std::string OwnerProblem(const FileStatus& status, const std::string& what) {
  const unsigned me = geteuid();
  if (status.owner != me && status.owner != 0) {
    return what + " belongs to user " + std::to_string(status.owner) + ", neither this account (" +
           std::to_string(me) + ") nor root";
  }
  return "";
}

std::string ModeText(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777U);
  return text;
}

// The directory that holds path: nobody but its owner (this account or
// root) may change what it holds, unless it is sticky.
std::string DirectoryProblem(FileSystem& fs, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const Opened dir = fs.Open(directory, O_RDONLY | O_DIRECTORY, 0);
  FileStatus status;
  const int r = dir.is_open() ? dir.file->Status(status) : dir.error;
  const std::string named = "the directory " + Shown(directory);
  if (r < 0) return named + " cannot be checked: " + std::strerror(-r);
  if (std::string p = OwnerProblem(status, named); !p.empty()) return p;
  if ((status.mode & 022U) != 0 && (status.mode & 01000U) == 0) {
    return named + " is writable by others (mode " + ModeText(status.mode) + ")";
  }
  return "";
}

// The file's own status: the problem, or empty.
std::string StatusProblem(File& file, std::int64_t* size) {
  FileStatus status;
  if (const int r = file.Status(status); r < 0) return std::strerror(-r);
  if (!status.regular()) return "not a regular file";
  if (std::string p = OwnerProblem(status, "it"); !p.empty()) return p;
  if ((status.mode & 022U) != 0) {
    return "writable by others (mode " + ModeText(status.mode) + "; chmod 600 it)";
  }
  *size = status.size;
  return "";
}

// The one line of a password file's bytes, or nothing.
std::optional<std::string> OnlyLine(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  if (bytes.empty() || bytes.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  return std::string(bytes);
}

}  // namespace

std::string HashProblem(const std::string& hash) {
  bool known = false;
  for (const char* method : kMethods) known = known || hash.rfind(method, 0) == 0;
  if (!known) return "not a yescrypt ($y$) or SHA-512 ($6$) hash";
  if (crypt_checksalt(hash.c_str()) != CRYPT_SALT_OK) return "a hash libxcrypt refuses";
  // A whole hash gives back one of its own length for any phrase.
  CryptData work;
  const char* out = Crypt("", hash, work);
  if (out == nullptr || std::strlen(out) != hash.size()) return "not a whole hash";
  return "";
}

PasswordFile ReadPasswordFile(FileSystem& fs, const std::string& path) {
  const auto refused = [&](const std::string& why) {
    return PasswordFile{"", Shown(path) + ": " + why + "; the door password file must be a " +
                                "regular file only its owner can write"};
  };
  // Not through a symbolic link, and without waiting on a FIFO.
  const Opened opened = fs.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  if (!opened.is_open()) {
    if (opened.error == -ELOOP) return refused("a symbolic link");
    return PasswordFile{"", Shown(path) + ": " + std::strerror(-opened.error)};
  }
  File& file = *opened.file;
  std::int64_t size = 0;
  if (std::string p = StatusProblem(file, &size); !p.empty()) return refused(p);
  if (std::string p = DirectoryProblem(fs, path); !p.empty()) return refused(p);
  if (size > static_cast<std::int64_t>(kPasswordFileLimit)) {
    return PasswordFile{"", Shown(path) + ": too large for a password file"};
  }
  std::string bytes(kPasswordFileLimit + 1, '\0');
  const std::int64_t read =
      ReadUntilFull(file, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  if (read < 0)
    return PasswordFile{"", Shown(path) + ": " + std::strerror(static_cast<int>(-read))};
  const auto got = static_cast<std::size_t>(read);
  if (got > kPasswordFileLimit)
    return PasswordFile{"", Shown(path) + ": too large for a password file"};
  const std::optional<std::string> line = OnlyLine(std::string_view(bytes.data(), got));
  if (!line) return PasswordFile{"", Shown(path) + ": holds not one line (a crypt(3) hash)"};
  if (std::string p = HashProblem(*line); !p.empty()) {
    return PasswordFile{"", Shown(path) + ": " + p};
  }
  return PasswordFile{*line, ""};
}

bool PasswordMatches(std::string_view typed, const std::string& hash) {
  if (typed.find('\0') != std::string_view::npos) return false;
  const WipedString phrase(typed);
  CryptData work;
  const char* out = Crypt(phrase.c_str(), hash, work);
  return out != nullptr && SameInConstantTime(out, hash);
}

std::string HashPassword(std::string_view password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr) return "";
  const WipedString phrase(password);
  CryptData work;
  const char* out = Crypt(phrase.c_str(), setting, work);
  return out == nullptr ? "" : std::string(out);
}

std::string WritePasswordFile(FileSystem& fs, const std::string& path, const std::string& hash) {
  // A name of this run's own beside it, never one that is there.
  const std::string temporary = path + ".new" + std::to_string(getpid());
  const Opened opened = fs.Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (!opened.is_open()) return Shown(temporary) + ": " + std::strerror(-opened.error);
  File& file = *opened.file;
  const std::string line = hash + "\n";
  std::int64_t result =
      file.WriteAt(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), 0);
  if (result >= 0 && static_cast<std::size_t>(result) != line.size()) result = -EIO;
  if (result >= 0) result = file.Sync();
  if (result >= 0) result = file.Close();
  if (result >= 0) result = fs.Rename(temporary, path);
  if (result < 0) {
    fs.Remove(temporary);
    return Shown(path) + ": " + std::strerror(static_cast<int>(-result));
  }
  if (const int r = fs.SyncDirectoryOf(path); r < 0) {
    return Shown(path) + ": written, but its directory could not be flushed: " + std::strerror(-r);
  }
  return "";
}

}  // namespace dacfg
