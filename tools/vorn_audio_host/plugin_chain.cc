// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_audio_host/plugin_chain.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "vorn_audio_host/output_file.h"
#include "vorn_audio_host/usage_text.h"  // VORN_PLUGIN_DIR_FROM_HOST

namespace audio_host {

namespace {

// The folder holding this program, from /proc/self/exe; "" when unknown.
std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return "";
  return DirName(std::string(buffer.data(), static_cast<size_t>(n)));
}

bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What to hand dlopen for `name`: `name` itself when it holds a "/", else the
// first of <program folder>/name and <program folder>/<installed plug-in
// folder>/name that exists. Returns "" with *error set when a bare name is in
// neither (dlopen would search the system's library path instead, and never
// the current folder).
std::string FindPlugin(const std::string& name, std::string* error) {
  if (name.find('/') != std::string::npos) return name;
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    for (const std::string& candidate :
         {folder + "/" + name,
          folder + "/" VORN_PLUGIN_DIR_FROM_HOST "/" + name}) {
      if (IsFile(candidate)) return candidate;
    }
  }
  *error = "cannot find plug-in " + name + " beside this program (" + folder +
           ") or in " + folder + "/" VORN_PLUGIN_DIR_FROM_HOST +
           "; give its path, such as ./" + name;
  return "";
}

}  // namespace

std::string ConfigFor(const PluginRequest& request, int32_t channels) {
  if (request.config) return *request.config;
  const std::string name = BaseName(request.path);
  if (name == "libvorn_governor_2.0.so") {
    return R"({"onset_volume": 0.8, "clamp_multiplier": 0.5})";
  }
  if (name != "libvorn_delay_2.0.so") return "{}";
  std::string delays;
  for (int32_t c = 0; c < channels; ++c) delays += c == 0 ? "0" : ", 0";
  return R"({"delay_us": [)" + delays + "]}";
}

void LibraryCloser::operator()(void* handle) const { dlclose(handle); }

bool LoadPlugin(const PluginRequest& request, int32_t channels, int32_t rate,
                bool verbose, std::vector<LoadedPlugin>* chain,
                std::string* error) {
  const std::string path = FindPlugin(request.path, error);
  if (path.empty()) return false;
  const std::string name = "plug-in " + BaseName(path);
  LoadedPlugin plugin;
  // RTLD_NODELETE: the library's process-wide state (its logging settings)
  // stays mapped after dlclose, as in a host that never unloads plug-ins.
  plugin.library.reset(
      dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!plugin.library) {
    *error = std::string("cannot load plug-in: ") + dlerror();
    return false;
  }
  auto create = reinterpret_cast<AudioPostProcessor2Shlib_CreateFunction>(
      dlsym(plugin.library.get(), "AudioPostProcessor2Shlib_Create"));
  if (create == nullptr) {
    *error = path + " has no AudioPostProcessor2Shlib_Create";
    return false;
  }
  // A plug-in without the refusal query cannot tell; it is taken at its word.
  auto refusal = reinterpret_cast<AudioPostProcessor2Shlib_RefusalFunction>(
      dlsym(plugin.library.get(), "AudioPostProcessor2Shlib_Refusal"));
  const auto refused = [&]() -> const char* {
    return refusal != nullptr ? refusal(plugin.processor.get()) : nullptr;
  };
  const std::string config = ConfigFor(request, channels);
  plugin.processor.reset(create(config, channels));
  if (!plugin.processor) {
    *error = path + ": the factory returned null";
    return false;
  }
  if (const char* reason = refused()) {
    *error = name + " refused its configuration " + config + ": " + reason;
    return false;
  }
  const bool configured = plugin.processor->Configure(ProcessorConfig{rate});
  const char* reason = refused();
  if (!configured || reason != nullptr) {
    *error = name + ": Configure(" + std::to_string(rate) + ") failed" +
             (reason != nullptr ? std::string(": ") + reason : "");
    return false;
  }
  if (verbose) {
    const ProcessorStatus* status = plugin.processor->Status();
    std::fprintf(stderr,
                 "vorn_audio_host: %s: sample_rate=%d output_channels=%d "
                 "latency_frames=%d tail_frames=%d\n",
                 path.c_str(), status->sample_rate, status->output_channels,
                 status->latency_frames, status->tail_frames);
  }
  chain->push_back(std::move(plugin));
  return true;
}

}  // namespace audio_host
