// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Linked into every plug-in library: what the library does as it is loaded,
// before the host can call its factory. It takes the log level the host
// asked for through the environment (VORN_PLUGIN_LOG_LEVEL), so that a host
// can quiet the plug-ins without code.

#include "post_processors/audio_post_processor2.h"
#include "post_processors/plugin_config.h"

namespace {

__attribute__((constructor)) void ApplyHostLogLevel() {
  post_processors::ApplyLogLevelFromEnvironment();
}

}  // namespace

static_assert(VORN_AUDIO_POST_PROCESSOR2_VERSION_MAJOR ==
                      VORN_PLUGIN_VERSION_MAJOR &&
                  VORN_AUDIO_POST_PROCESSOR2_VERSION_MINOR ==
                      VORN_PLUGIN_VERSION_MINOR,
              "the header's version differs from the one in the libraries' "
              "names (VORN_PLUGIN_VERSION in src/post_processors)");
