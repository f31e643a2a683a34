// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "tests/support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/files/file_util.h"
#include "base/logging/eintr.h"

namespace vorn {
namespace test {

// Reads 64 KiB chunks until end of file; a read error also stops the loop and returns the bytes
// read up to then.
std::string ReadFile(const std::string& path) {
  std::string content;
  const int fd = base::RetryOnEintr(
      [&path] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return content;
  char buffer[65536];
  for (;;) {
    const ssize_t n =
        base::RetryOnEintr([&] { return read(fd, buffer, sizeof(buffer)); });
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return content;
}

bool WriteFile(const std::string& path, const std::string& contents,
               mode_t mode) {
  const int fd = base::RetryOnEintr([&] {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  });
  if (fd < 0) return false;
  bool ok = base::WriteFileDescriptor(fd, contents.data(), contents.size());
  // The close result is checked too, because a write error can first show up there; both steps
  // must succeed.
  return close(fd) == 0 && ok;
}

bool CopyFile(const std::string& from, const std::string& to) {
  struct stat info;
  if (stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string content = ReadFile(from);
  // A size that differs from stat's means the read fell short or the file changed meanwhile, so
  // the copy is refused.
  if (content.size() != static_cast<size_t>(info.st_size)) return false;
  // Removing the target first makes WriteFile create a new file with the source's mode. open's
  // mode is reduced by the umask, hence the chmod afterwards.
  unlink(to.c_str());
  return WriteFile(to, content, info.st_mode & 07777) &&
         chmod(to.c_str(), info.st_mode & 07777) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir returns names in no fixed order, so sorting keeps results stable across runs.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test
}  // namespace vorn
