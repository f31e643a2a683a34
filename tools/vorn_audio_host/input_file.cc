// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_audio_host/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "base/logging/eintr.h"

namespace audio_host {

namespace {

// Builds a 32-bit value from four bytes stored least significant first, the byte order of RIFF
// headers; the bytes 10 00 00 00 give 16.
uint32_t LittleEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t LittleEndian16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads exactly `size` bytes at `offset`; false on a short read or error.
bool ReadAt(int fd, int64_t offset, unsigned char* buffer, size_t size) {
  // pread may return fewer bytes than asked, so the loop carries on from where it stopped; a
  // return of 0 (end of file) or -1 ends it with false, so a file shorter than the wanted range
  // reads as no match.
  while (size > 0) {
    const ssize_t n = base::RetryOnEintr(
        [&] { return pread(fd, buffer, size, static_cast<off_t>(offset)); });
    if (n <= 0) return false;
    buffer += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

std::string ErrnoText(int err) { return std::strerror(err); }

// Because libsndfile gets a duplicate, the caller's descriptor is still open after a failed open,
// which is what lets OpenInput pass the same descriptor on to DescribeWavFormatFault. The
// duplicate is close-on-exec.
SndfilePtr OpenSndfile(int fd, int mode, SF_INFO* info) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  return SndfilePtr(sf_open_fd(copy, mode, info, SF_TRUE));
}

std::string DescribeWavFormatFault(int fd) {
  unsigned char header[12];
  if (!ReadAt(fd, 0, header, sizeof(header)) ||
      std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0) {
    return "";
  }
  // Chunks follow the 12-byte RIFF header, each an 8-byte id and size, then its body; a file
  // without RIFF and WAVE at the start gives "", so the library's own message is used.
  int64_t offset = 12;
  // Bounded walk: a file of chained empty chunks cannot keep us here.
  for (int chunk = 0; chunk < 4096; ++chunk) {
    unsigned char chunk_header[8];
    if (!ReadAt(fd, offset, chunk_header, sizeof(chunk_header))) return "";
    const uint32_t size = LittleEndian32(chunk_header + 4);
    if (std::memcmp(chunk_header, "fmt ", 4) == 0) {
      unsigned char format[8];
      // The format chunk body starts with a 2-byte format tag, a 2-byte channel count and a 4-byte
      // sample rate; those 8 bytes are all the checks need.
      if (size < sizeof(format) || !ReadAt(fd, offset + 8, format, 8)) {
        return "its WAV format chunk is too short";
      }
      const uint16_t channels = LittleEndian16(format + 2);
      const uint32_t rate = LittleEndian32(format + 4);
      if (channels == 0) return "its WAV header gives 0 channels";
      if (rate == 0) return "its WAV header gives a sample rate of 0 Hz";
      // SF_INFO keeps the sample rate in an int, so a rate above INT32_MAX cannot be held there.
      if (rate > static_cast<uint32_t>(INT32_MAX)) {
        return "its WAV header gives a sample rate of " + std::to_string(rate) +
               " Hz, beyond what a sample rate can hold";
      }
      return "";
    }
    // A chunk body of odd size is followed by one pad byte: a 5-byte chunk at offset 12 moves the
    // walk to 12 + 8 + 5 + 1 = 26.
    offset += 8 + static_cast<int64_t>(size) + (size & 1);
  }
  return "";
}

bool OpenInput(const std::string& path, Input* input, std::string* error) {
  input->fd.reset(base::RetryOnEintr(
      [&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!input->fd.valid()) {
    *error = "cannot read " + path + ": " + ErrnoText(errno);
    return false;
  }
  // The identity is taken from the opened descriptor, so it names the file actually read even if
  // the path is changed later.
  if (fstat(input->fd.get(), &input->identity) != 0) {
    *error = "cannot read " + path + ": " + ErrnoText(errno);
    return false;
  }
  // A directory opens read-only without error, so it is turned away here with a plain reason
  // rather than a libsndfile one.
  if (S_ISDIR(input->identity.st_mode)) {
    *error = "cannot read " + path + ": it is a directory";
    return false;
  }
  input->file = OpenSndfile(input->fd.get(), SFM_READ, &input->info);
  if (!input->file) {
    // The library's message is taken first; a fault found in the WAV header replaces it, since
    // that names the actual field.
    const std::string libsndfile_text = sf_strerror(nullptr);
    std::string fault = DescribeWavFormatFault(input->fd.get());
    *error = "cannot read " + path + ": " +
             (fault.empty() ? libsndfile_text : fault);
    return false;
  }
  // Even a successful open is refused when the reported channels or rate are below 1, so a zero
  // never reaches the caller.
  if (input->info.channels < 1 || input->info.samplerate < 1) {
    *error = path + " has no channels or no sample rate";
    return false;
  }
  return true;
}

}  // namespace audio_host
