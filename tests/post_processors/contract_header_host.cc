// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The contract header alone, as a host compiles it with each compiler,
// standard and string layout (CMakeLists.txt beside this file): warning-free,
// or refused with the header's reason where the plug-ins' strings differ.

#include "post_processors/audio_post_processor2.h"

int main() { return VORN_AUDIO_POST_PROCESSOR2_VERSION_MAJOR == 2 ? 0 : 1; }
