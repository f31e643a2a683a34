// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/files/file_util.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace base {
namespace {

using vorn::test::ScopedTempDir;

// Each test gets a fresh temporary directory, and the helpers name, create and inspect files
// inside it.
class FileUtilTest : public testing::Test {
 protected:
  // A failing assertion in SetUp skips the test body, so no test runs without its directory.
  void SetUp() override { ASSERT_TRUE(dir_.valid()); }

  FilePath Path(const std::string& name) const {
    return FilePath(dir_.Path(name));
  }
  void Write(const std::string& name, const std::string& contents) {
    ASSERT_TRUE(vorn::test::WriteFile(dir_.Path(name), contents));
  }
  void MakeFifo(const std::string& name) {
    ASSERT_EQ(0, mkfifo(dir_.Path(name).c_str(), 0600));
  }
  // Keeps only the permission, setuid, setgid and sticky bits. A failed stat also yields 0, the
  // same as a file chmod-ed to 0.
  mode_t Mode(const std::string& name) const {
    struct stat info;
    return stat(dir_.Path(name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  ScopedTempDir dir_;
};

TEST_F(FileUtilTest, ReadsWholeFiles) {
  // Starting from "stale" shows that a successful read replaces the output instead of appending to
  // it.
  std::string text = "stale";
  Write("empty", "");
  EXPECT_TRUE(ReadFileToString(Path("empty"), &text));
  EXPECT_EQ("", text);

  // Larger than the first read of a file of unknown size and than one
  // following read, with NULs inside.
  std::string big(200000, 'x');
  big[70000] = '\0';
  Write("big", big);
  EXPECT_TRUE(ReadFileToString(Path("big"), &text));
  EXPECT_EQ(big, text);
  // SIZE_MAX as the limit behaves like the unlimited read.
  EXPECT_TRUE(ReadFileToStringWithMaxSize(Path("big"), &text, SIZE_MAX));
  EXPECT_EQ(big, text);
}

TEST_F(FileUtilTest, ReadsProcFilesThatReportSizeZero) {
  // A child whose command line is far longer than one read of 64 KiB;
  // the shell ignores the arguments after its script.
  vorn::test::ChildProcess child;
  vorn::test::ChildOptions options;
  // "sh" becomes $0 of the -c script, and the extra arguments only lengthen /proc's cmdline. Each
  // element appears there followed by a NUL.
  options.argv = {"/bin/sh", "-c", "sleep 30; exit 0", "sh"};
  std::string expected = std::string("/bin/sh") + '\0' + "-c" + '\0' +
                         "sleep 30; exit 0" + '\0' + "sh" + '\0';
  for (int i = 0; i < 100; ++i) {
    // 100 arguments of 1000 letters each, cycling a to z through i % 26, add 100100 bytes, well
    // above the 65536 checked below.
    options.argv.push_back(std::string(1000, static_cast<char>('a' + i % 26)));
    expected += options.argv.back();
    expected += '\0';
  }
  ASSERT_TRUE(child.Start(options));
  std::string cmdline;
  FilePath path("/proc/" + std::to_string(child.pid()) + "/cmdline");
  // The child may still be between fork and exec for a moment.
  for (int i = 0; i < 200 && cmdline != expected; ++i) {
    // Up to 200 attempts 10 ms apart, about two seconds, until the exec'd command line appears.
    EXPECT_TRUE(ReadFileToString(path, &cmdline));
    if (cmdline != expected) usleep(10000);
  }
  EXPECT_GT(expected.size(), 65536u);
  EXPECT_EQ(expected, cmdline);
}

TEST_F(FileUtilTest, MaxSizeCutsAndFails) {
  Write("ten", "0123456789");
  std::string text;
  // A limit equal to the file size succeeds.
  EXPECT_TRUE(ReadFileToStringWithMaxSize(Path("ten"), &text, 10));
  EXPECT_EQ("0123456789", text);
  // One byte under the size fails, but the output still holds the first 9 bytes.
  EXPECT_FALSE(ReadFileToStringWithMaxSize(Path("ten"), &text, 9));
  EXPECT_EQ("012345678", text);
  // A zero limit fails on a non-empty file and leaves the output empty.
  EXPECT_FALSE(ReadFileToStringWithMaxSize(Path("ten"), &text, 0));
  EXPECT_EQ("", text);
  // /proc reports size 0: the limit still holds.
  EXPECT_FALSE(
      ReadFileToStringWithMaxSize(FilePath("/proc/self/maps"), &text, 5));
  // The output holds exactly as many bytes as the limit allows.
  EXPECT_EQ(5u, text.size());
}

TEST_F(FileUtilTest, ParentReferencesAreRefusedWithoutLookingAtTheFile) {
  Write("file", "content");
  ASSERT_EQ(0, mkdir(dir_.Path("sub").c_str(), 0700));
  std::string text = "stale";
  // "sub/../file" names a real file, but the ".." component alone makes the read fail, and the
  // output is cleared.
  EXPECT_FALSE(ReadFileToString(Path("sub/../file"), &text));
  EXPECT_EQ("", text);
  EXPECT_FALSE(ReadFileToString(FilePath(".."), &text));
  // Names that only contain dots are ordinary names.
  Write("..x", "dots");
  EXPECT_TRUE(ReadFileToString(Path("..x"), &text));
  EXPECT_EQ("dots", text);
  // Only a whole ".." component counts, whether in the middle or at the end; "..." and "b.." are
  // ordinary names.
  EXPECT_TRUE(PathHasParentReference(FilePath("a/../b")));
  EXPECT_TRUE(PathHasParentReference(FilePath("/a/..")));
  EXPECT_FALSE(PathHasParentReference(FilePath("/a/.../b")));
  EXPECT_FALSE(PathHasParentReference(FilePath("/a/b..")));
}

TEST_F(FileUtilTest, MissingFilesAndDirectoriesFailToRead) {
  std::string text = "stale";
  // A failed read also clears the output.
  EXPECT_FALSE(ReadFileToString(Path("missing"), &text));
  EXPECT_EQ("", text);
  // A directory opens but cannot be read.
  EXPECT_FALSE(ReadFileToString(FilePath(dir_.path()), &text));
}

TEST_F(FileUtilTest, SmallRegularFileReadsWithinItsLimit) {
  Write("pid", "12345");
  std::string text;
  RegularFileInfo info;
  EXPECT_EQ(
      SmallFileStatus::kOk,
      ReadSmallRegularFile(Path("pid"), 11, LinkPolicy::kRefuse, &text, &info));
  EXPECT_EQ("12345", text);
  EXPECT_EQ(getuid(), info.owner_uid);
  // The expected value is masked to 07777, so info.mode must carry only those bits and no
  // file-type bits.
  EXPECT_EQ(Mode("pid"), info.mode);

  Write("exact", "12345678901");
  // A null info pointer is accepted.
  EXPECT_EQ(SmallFileStatus::kOk,
            ReadSmallRegularFile(Path("exact"), 11, LinkPolicy::kRefuse, &text,
                                 nullptr));
  Write("long", "123456789012");
  // One byte over the limit gives kTooLarge, and the output still holds the first 11 bytes.
  EXPECT_EQ(SmallFileStatus::kTooLarge,
            ReadSmallRegularFile(Path("long"), 11, LinkPolicy::kRefuse, &text,
                                 nullptr));
  EXPECT_EQ("12345678901", text);
}

TEST_F(FileUtilTest, SmallRegularFileNeverWaitsOnAFifo) {
  MakeFifo("fifo");
  std::string text;
  int64_t start = vorn::test::MonotonicMilliseconds();
  // A FIFO with no writer is not a regular file, and even with kFollow the call must return
  // kUnreadable within two seconds.
  EXPECT_EQ(SmallFileStatus::kUnreadable,
            ReadSmallRegularFile(Path("fifo"), 11, LinkPolicy::kFollow, &text,
                                 nullptr));
  EXPECT_LT(vorn::test::MonotonicMilliseconds() - start, 2000);
}

TEST_F(FileUtilTest, SmallRegularFileRefusesDevicesAndChosenLinks) {
  // A link to an endless device must not keep the reader reading.
  ASSERT_EQ(0, symlink("/dev/zero", dir_.Path("zero").c_str()));
  std::string text;
  // /dev/zero is not a regular file, so following the link to it gives kUnreadable and nothing is
  // read.
  EXPECT_EQ(SmallFileStatus::kUnreadable,
            ReadSmallRegularFile(Path("zero"), 11, LinkPolicy::kFollow, &text,
                                 nullptr));
  EXPECT_EQ("", text);

  Write("target", "42");
  ASSERT_EQ(0, symlink(dir_.Path("target").c_str(), dir_.Path("link").c_str()));
  // kRefuse refuses any symlink, even one pointing to a regular file, while kFollow reads the
  // target.
  EXPECT_EQ(SmallFileStatus::kUnreadable,
            ReadSmallRegularFile(Path("link"), 11, LinkPolicy::kRefuse, &text,
                                 nullptr));
  EXPECT_EQ(SmallFileStatus::kOk,
            ReadSmallRegularFile(Path("link"), 11, LinkPolicy::kFollow, &text,
                                 nullptr));
  EXPECT_EQ("42", text);
  // A missing path and a directory are both kUnreadable, not separate statuses.
  EXPECT_EQ(SmallFileStatus::kUnreadable,
            ReadSmallRegularFile(Path("missing"), 11, LinkPolicy::kFollow,
                                 &text, nullptr));
  EXPECT_EQ(SmallFileStatus::kUnreadable,
            ReadSmallRegularFile(FilePath(dir_.path()), 11, LinkPolicy::kFollow,
                                 &text, nullptr));
}

TEST_F(FileUtilTest, WriteFileCreatesAndTruncates) {
  // Returns the byte count written, and a shorter second write truncates the file.
  EXPECT_EQ(5, WriteFile(Path("out"), "hello", 5));
  EXPECT_EQ("hello", vorn::test::ReadFile(dir_.Path("out")));
  EXPECT_EQ(2, WriteFile(Path("out"), "hi", 2));
  EXPECT_EQ("hi", vorn::test::ReadFile(dir_.Path("out")));
  // A zero-length write returns 0 and empties the file.
  EXPECT_EQ(0, WriteFile(Path("out"), "", 0));
  EXPECT_EQ("", vorn::test::ReadFile(dir_.Path("out")));
  // A missing parent directory and a negative size both return -1.
  EXPECT_EQ(-1, WriteFile(Path("missing/out"), "x", 1));
  EXPECT_EQ(-1, WriteFile(Path("neg"), "x", -1));
}

TEST_F(FileUtilTest, WriteFileHonoursTheUmask) {
  // The umask is restored right after the write so that files created later in the process are
  // unaffected.
  mode_t old = umask(027);
  EXPECT_EQ(1, WriteFile(Path("masked"), "x", 1));
  umask(old);
  // 0640 is what remains once umask 027 has cleared group write and all of the other bits.
  EXPECT_EQ(0640u, Mode("masked"));
}

TEST_F(FileUtilTest, PathExistsIgnoresPermissions) {
  Write("locked", "x");
  ASSERT_EQ(0, chmod(dir_.Path("locked").c_str(), 0));
  // A file with mode 0 still exists, so existence does not depend on read access.
  EXPECT_TRUE(PathExists(Path("locked")));
  EXPECT_FALSE(PathExists(Path("missing")));
  EXPECT_TRUE(PathExists(FilePath(dir_.path())));
  EXPECT_TRUE(PathExists(FilePath(".")));
}

// Descriptor writes: a pipe takes the plain write path, a socket whose peer
// has gone fails with EPIPE instead of raising SIGPIPE (default disposition
// here, so a SIGPIPE would end the test program), and an exact read stops at
// the end of the stream.
TEST_F(FileUtilTest, DescriptorWritesAndExactReads) {
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  const std::string text(3000, 'p');
  // 3000 bytes fit in the pipe's buffer, so the write completes before anything reads.
  EXPECT_TRUE(WriteFileDescriptor(pipe_fds[1], text.data(), text.size()));
  // Closing the write end lets the one-byte read below hit end of stream and fail.
  close(pipe_fds[1]);
  std::string back(text.size(), '\0');
  EXPECT_TRUE(ReadFromFileDescriptor(pipe_fds[0], &back[0], back.size()));
  EXPECT_EQ(text, back);
  char extra;
  EXPECT_FALSE(ReadFromFileDescriptor(pipe_fds[0], &extra, 1));
  close(pipe_fds[0]);

  int socket_fds[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, socket_fds));
  EXPECT_TRUE(WriteFileDescriptor(socket_fds[0], "abc", 3));
  char three[3];
  EXPECT_TRUE(ReadFromFileDescriptor(socket_fds[1], three, sizeof(three)));
  EXPECT_EQ("abc", std::string(three, sizeof(three)));
  close(socket_fds[1]);
  // errno is cleared so that the EPIPE check reflects this write alone.
  errno = 0;
  EXPECT_FALSE(WriteFileDescriptor(socket_fds[0], "abc", 3));
  EXPECT_EQ(EPIPE, errno);
  close(socket_fds[0]);

  // An invalid descriptor fails with EBADF.
  EXPECT_FALSE(WriteFileDescriptor(-1, "abc", 3));
  EXPECT_EQ(EBADF, errno);
}

}  // namespace
}  // namespace base
