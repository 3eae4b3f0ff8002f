// SPDX-License-Identifier: MIT
#include "files/password_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/file_test_support.hpp"
#include "support/scratch_files.hpp"

namespace dacfg {
namespace {

// "open sesame", hashed by libxcrypt's crypt(3) and by openssl passwd -6.
const std::string kYescrypt =
    "$y$j9T$Hz5Bv0Ex3/7Pq1mYt8wLc.$5ESnXSLPrVUnabs7o5bizbteb7bIyK0u/lDuHQR7yE/";
// Both constants hold a bare hash without a line end. The tests add the ending they need, so one
// constant serves as file content and as the expected result.
const std::string kSha512 =
    "$6$Lantern0$M73xeI9zbzK8zNYyUrEkakUVOBdIBuCEty.oG2HJ/hQRxgx064Pxk5wJpClI36CLF3PZrXyWnlGwChE."
    "MvYln.";

// A password file of `bytes` and `mode` in dir.
std::string PasswordFileIn(const test::TempDirectory& dir, const std::string& bytes,
                           unsigned mode = 0600) {
  // The name is the same on each call, so a second call in one directory overwrites the earlier
  // file.
  std::string path = dir.File("door.pw");
  test::WriteFile(path, bytes);
  // The mode is set after writing because a mode given at creation is cut by the umask, and an
  // existing file would keep its old one.
  chmod(path.c_str(), mode);
  return path;
}

TEST(PasswordFile, EitherMethodAsMkpasswdWritesItIsReadAndMatches) {
  test::TempDirectory dir;
  PosixFileSystem fs;
  for (const std::string& hash : {kYescrypt, kSha512}) {
    // A line feed, a carriage return with line feed, and no ending at all must give the same hash,
    // with the ending stripped.
    for (const char* end : {"\n", "\r\n", ""}) {
      const PasswordFile file = ReadPasswordFile(fs, PasswordFileIn(dir, hash + end));
      EXPECT_EQ(file.problem, "");
      EXPECT_EQ(file.hash, hash);
    }
    EXPECT_TRUE(PasswordMatches("open sesame", hash));
    // Near misses show that the password is compared as it stands: no trimming of the blank or
    // newline, no folding of case.
    for (const char* wrong : {"", "open sesam", "open sesame ", "Open sesame", "open sesame\n"}) {
      EXPECT_FALSE(PasswordMatches(wrong, hash)) << wrong;
    }
    // The explicit length 13 counts 11 letters and blank, the NUL and the x. Handed to crypt(3) as
    // a C string it would end at the NUL and match.
    EXPECT_FALSE(PasswordMatches(std::string("open sesame\0x", 13), hash)) << "a NUL ends nothing";
  }
}

TEST(PasswordFile, AFileOthersCouldChangeOrThatIsNoRegularFileIsRefused) {
  test::TempDirectory dir;
  PosixFileSystem fs;
  const std::string must =
      "; the door password file must be a regular file only its owner can write";
  const auto problem = [&](const std::string& path) { return ReadPasswordFile(fs, path).problem; };
  const std::string path = PasswordFileIn(dir, kYescrypt + "\n");
  // Group write, other write and both, set on the same file, so that nothing but the mode can
  // cause the refusal.
  for (const unsigned mode : {0620U, 0602U, 0666U}) {
    chmod(path.c_str(), mode);
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04o", mode);
    EXPECT_EQ(problem(path),
              path + ": writable by others (mode " + shown + "; chmod 600 it)" + must);
  }
  chmod(path.c_str(), 0644);
  EXPECT_EQ(problem(path), "") << "others may read a hash, as mkpasswd leaves it";
  const std::string link = dir.File("link.pw");
  // The target has just been accepted with mode 0644, so the refusal can come from the link alone.
  std::filesystem::create_symlink(path, link);
  EXPECT_EQ(problem(link), link + ": a symbolic link" + must);
  EXPECT_EQ(problem(dir.path()), dir.path() + ": not a regular file" + must);
  const std::string fifo = dir.File("fifo.pw");
  // A plain open of a FIFO for reading blocks until a writer comes, so a reader that did this
  // would hang here instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(problem(fifo), fifo + ": not a regular file" + must) << "and no wait for a writer";
  EXPECT_EQ(problem(dir.File("none")), dir.File("none") + ": No such file or directory");
  // The directory: another account could put a file of its own in place.
  chmod(dir.path().c_str(), 0777);
  // The file itself still has the accepted mode 0644; only its directory has changed.
  EXPECT_EQ(problem(path),
            path + ": the directory " + dir.path() + " is writable by others (mode 0777)" + must);
  chmod(dir.path().c_str(), 01777);
  EXPECT_EQ(problem(path), "") << "a sticky directory lets nobody replace another's file";
  // The directory is made private again so that the next check meets the file's owner as the one
  // thing wrong.
  chmod(dir.path().c_str(), 0700);
  // Only root may give a file away, so this part is passed over for other accounts. chown takes
  // the number 4242 without such an account existing.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
    EXPECT_EQ(problem(path),
              path + ": it belongs to user 4242, neither this account (0) nor root" + must);
  }
}

TEST(PasswordFile, AnUnsafeDirectoryIsNamedWithItsControlBytesEscaped) {
  test::TempDirectory dir;
  PosixFileSystem fs;
  // The name holds a real ESC byte, which a terminal would obey. The message must show it as the
  // four characters \x1B, both in the path and in the directory's name.
  const std::string sub = dir.File("pw\x1B[2Jx");
  const std::string shown = dir.path() + "/pw\\x1B[2Jx";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  const std::string path = sub + "/door.pw";
  test::WriteFile(path, kYescrypt + "\n");
  chmod(path.c_str(), 0600);
  const std::string must =
      "; the door password file must be a regular file only its owner can write";
  chmod(sub.c_str(), 0777);
  EXPECT_EQ(ReadPasswordFile(fs, path).problem, shown + "/door.pw: the directory " + shown +
                                                    " is writable by others (mode 0777)" + must);
  chmod(sub.c_str(), 0700);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(sub.c_str(), 4242, 4242), 0);
    EXPECT_EQ(ReadPasswordFile(fs, path).problem,
              shown + "/door.pw: the directory " + shown +
                  " belongs to user 4242, neither this account (0) nor root" + must);
  }
}

TEST(PasswordFile, ALineThatIsNoUsableHashIsRefusedNamingTheFile) {
  test::TempDirectory dir;
  PosixFileSystem fs;
  // The leading blank is not trimmed, and a plain password is not taken for a hash. The last case
  // is one byte over the limit and is also no hash, yet the size is what gets reported.
  const struct {
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"", "holds not one line (a crypt(3) hash)"},
      {"\n", "holds not one line (a crypt(3) hash)"},
      {kYescrypt + "\n" + kSha512 + "\n", "holds not one line (a crypt(3) hash)"},
      {"open sesame\n", "not a yescrypt ($y$) or SHA-512 ($6$) hash"},
      {"$1$abc$n6H250boi0sp0yw9RWhqY0\n", "not a yescrypt ($y$) or SHA-512 ($6$) hash"},
      {kYescrypt.substr(0, 40) + "\n", "not a whole hash"},
      {kSha512 + "x\n", "not a whole hash"},
      {" " + kYescrypt + "\n", "not a yescrypt ($y$) or SHA-512 ($6$) hash"},
      {std::string(kPasswordFileLimit + 1, '$'), "too large for a password file"},
  };
  for (const auto& c : cases) {
    const std::string path = PasswordFileIn(dir, c.bytes);
    const PasswordFile file = ReadPasswordFile(fs, path);
    EXPECT_EQ(file.problem, path + ": " + c.problem) << c.bytes;
    // A refused file leaves the hash empty, so no part of a bad line reaches the caller.
    EXPECT_EQ(file.hash, "");
  }
}

TEST(PasswordFile, ANewHashIsYescryptWithItsOwnSaltAndWrittenWholeForTheOwnerAlone) {
  const std::string hash = HashPassword("open sesame");
  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(hash.rfind("$y$", 0), 0u) << hash;
  EXPECT_EQ(HashProblem(hash), "");
  EXPECT_TRUE(PasswordMatches("open sesame", hash));
  EXPECT_FALSE(PasswordMatches("open sesamE", hash));
  EXPECT_NE(HashPassword("open sesame"), hash) << "a salt of its own each time";

  test::TempDirectory dir;
  PosixFileSystem fs;
  const std::string path = dir.File("door.pw");
  // An old file with other content and a loose mode stands in the way, so that both must be gone
  // after the write.
  test::WriteFile(path, "old");
  chmod(path.c_str(), 0666);
  ASSERT_EQ(WritePasswordFile(fs, path, hash), "");
  EXPECT_EQ(test::ReadFile(path), hash + "\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new file, not the old one's mode";
  EXPECT_EQ(ReadPasswordFile(fs, path).hash, hash);
  // Counting the directory's entries catches a temporary file under whatever name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no new file left beside it";

  // A write that fails leaves the old file and nothing beside it.
  test::FailingFileSystem failing;
  failing.write_error = ENOSPC;
  // The other hash is used here, so that a file changed by the failed write would differ from the
  // one expected below.
  EXPECT_EQ(WritePasswordFile(failing, path, kSha512), path + ": No space left on device");
  EXPECT_EQ(test::ReadFile(path), hash + "\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace dacfg
