// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Prints vorn_audio_host's usage text for --help, as the program does, and
// nothing else: what help2man runs to make the manual page in a cross build,
// where the program itself cannot run on the build machine.

#include <cstdio>
#include <cstring>

#include "vorn_audio_host/usage_text.h"

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    std::fputs(audio_host::kUsage, stdout);
    return 0;
  }
  std::fputs("usage: usage_printer --help\n", stderr);
  return 1;
}
