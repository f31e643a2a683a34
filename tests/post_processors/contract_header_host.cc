// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// What a host compiles first: the contract header, alone. The build compiles
// this file with each compiler, standard and string layout a host may have
// (tests/post_processors/CMakeLists.txt): warning-free where the plug-ins'
// strings fit, refused with the header's reason where they do not.

#include "post_processors/audio_post_processor2.h"

int main() { return VORN_AUDIO_POST_PROCESSOR2_VERSION_MAJOR == 2 ? 0 : 1; }
