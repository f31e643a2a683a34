// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The audio host's plug-ins: finding a library, loading it with dlopen,
// creating and configuring its processor, and telling when the plug-in
// refused its configuration.
//
//   std::vector<LoadedPlugin> chain;
//   std::string error;
//   if (!LoadPlugin({"libvorn_governor_2.0.so", R"({"onset_volume": 1})"}, 2,
//                   48000, /*verbose=*/false, &chain, &error))
//     ...;  // error: 'plug-in libvorn_governor_2.0.so refused its
//           // configuration {"onset_volume": 1}: "clamp_multiplier" is ...'
//
// A plug-in that refuses its configuration still hands back a processor,
// which passes audio through (the pipeline must go on playing); the host asks
// the library's AudioPostProcessor2Shlib_Refusal export after the factory
// and after Configure, and takes a text as the refusal and its reason. The
// plug-ins' own log lines reach standard error as they are written.

#ifndef VORN_TOOLS_VORN_AUDIO_HOST_PLUGIN_CHAIN_H_
#define VORN_TOOLS_VORN_AUDIO_HOST_PLUGIN_CHAIN_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "post_processors/audio_post_processor2.h"

namespace audio_host {

struct PluginRequest {
  std::string path;                   // as given on the command line
  std::optional<std::string> config;  // none: ConfigFor's default
};

// The configuration text `request` is run with: its own, or else the LV2
// controls' defaults for the vorn plug-ins (for libvorn_governor_2.0.so
// {"onset_volume": 0.8, "clamp_multiplier": 0.5}, for libvorn_delay_2.0.so a
// delay of 0 for each of `channels`) and {} for any other library.
std::string ConfigFor(const PluginRequest& request, int32_t channels);

struct LibraryCloser {
  void operator()(void* handle) const;
};
struct ProcessorDeleter {
  void operator()(AudioPostProcessor2* p) const { delete p; }
};

// One loaded plug-in. The processor is declared after the library so that it
// is destroyed first, while its code is still mapped.
struct LoadedPlugin {
  std::unique_ptr<void, LibraryCloser> library;
  std::unique_ptr<AudioPostProcessor2, ProcessorDeleter> processor;
};

// Loads `request`'s library, creates its processor for `channels` channels
// and configures it at `rate` frames per second; appends it to *chain.
// Returns false with *error set (naming the plug-in, and for a refused
// configuration the plug-in's own reason) when the library cannot be found
// or loaded, has no factory, returns null, refuses the configuration or
// fails Configure. With `verbose`, prints the status record after Configure.
bool LoadPlugin(const PluginRequest& request, int32_t channels, int32_t rate,
                bool verbose, std::vector<LoadedPlugin>* chain,
                std::string* error);

}  // namespace audio_host

#endif  // VORN_TOOLS_VORN_AUDIO_HOST_PLUGIN_CHAIN_H_
