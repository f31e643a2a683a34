// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The audio host's plug-ins: finding a library, loading it with dlopen,
// creating and configuring its processor, and telling when the plug-in
// refused its configuration.
//
//   std::vector<LoadedPlugin> chain;
//   std::string error;
//   if (!LoadPlugin({"libvorn_governor_2.0.so", R"({"onset_volume": 1})"}, 2,
//                   48000, &chain, &error))
//     ...;  // error: 'plug-in libvorn_governor_2.0.so refused its
//           // configuration {"onset_volume": 1}: Governor disabled, ...'
//
// A plug-in that refuses its configuration still hands back a processor,
// which passes audio through (the pipeline must go on playing); the only
// sign of the refusal the contract gives is the ERROR line the plug-in logs
// while it is created or configured. The host sends its own standard error
// to a temporary file during those calls, copies what the plug-in wrote back
// to standard error, and takes an ERROR (or FATAL) line as the refusal and
// its text as the reason.

#ifndef VORN_TOOLS_VORN_AUDIO_HOST_PLUGIN_CHAIN_H_
#define VORN_TOOLS_VORN_AUDIO_HOST_PLUGIN_CHAIN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "post_processors/audio_post_processor2.h"

namespace audio_host {

struct PluginRequest {
  std::string path;  // as given on the command line
  std::string config = "{}";
};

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

// The text of the first ERROR or FATAL log line in `log` (after its
// bracketed prefix), or "" when there is none.
std::string FirstErrorLine(const std::string& log);

}  // namespace audio_host

#endif  // VORN_TOOLS_VORN_AUDIO_HOST_PLUGIN_CHAIN_H_
