// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "tests/support/output_capture.h"

#include <fcntl.h>

#include <cstdio>

#include "base/logging/eintr.h"
#include "tests/support/scratch_file.h"

namespace vorn {
namespace test {

namespace {

// Any descriptor other than standard output flushes stderr's buffer.
void FlushStdio(int fd) { fflush(fd == STDOUT_FILENO ? stdout : stderr); }

}  // namespace

ScopedOutputCapture::ScopedOutputCapture(int fd) : fd_(fd) {
  file_fd_ = OpenScratchFile();
  if (file_fd_ < 0) return;
  // Flushing before the redirect sends earlier buffered text to the real destination rather than
  // into the capture.
  FlushStdio(fd_);
  // Keeps a close-on-exec duplicate of the original descriptor, so Restore can put it back.
  saved_fd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (saved_fd_ < 0 ||
      base::RetryOnEintr([this] { return dup2(file_fd_, fd_); }) < 0) {
    // On failure fd_ is left as it was, and saved_fd_ at -1 makes Restore do nothing.
    if (saved_fd_ >= 0) close(saved_fd_);
    saved_fd_ = -1;
    close(file_fd_);
    file_fd_ = -1;
  }
}

ScopedOutputCapture::~ScopedOutputCapture() {
  Restore();
  if (file_fd_ >= 0) close(file_fd_);
}

std::string ScopedOutputCapture::Text() const {
  // Flushes only while redirected; after Restore, a flush would go to the real stream.
  if (saved_fd_ >= 0) FlushStdio(fd_);
  return ReadScratchFile(file_fd_);
}

std::string ScopedOutputCapture::Finish() {
  Restore();
  std::string text = ReadScratchFile(file_fd_);
  if (file_fd_ >= 0) close(file_fd_);
  file_fd_ = -1;
  return text;
}

void ScopedOutputCapture::Restore() {
  if (saved_fd_ < 0) return;
  // Flushing first lands buffered output in the capture file before the original descriptor
  // returns.
  FlushStdio(fd_);
  base::RetryOnEintr([this] { return dup2(saved_fd_, fd_); });
  close(saved_fd_);
  saved_fd_ = -1;
}

}  // namespace test
}  // namespace vorn
