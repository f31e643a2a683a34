// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_audio_host/plugin_chain.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "base/files/file_util.h"
#include "base/logging/eintr.h"
#include "vorn_audio_host/output_file.h"
#include "vorn_audio_host/usage_text.h"  // VORN_PLUGIN_DIR_FROM_HOST

namespace audio_host {

namespace {

using CreateFunction = AudioPostProcessor2* (*)(const std::string&, int32_t);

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

// Runs `call` with standard error (descriptor 2) sent to a temporary file,
// then copies what was written there to the real standard error and returns
// it. When no temporary file can be had, runs `call` as it is and returns "".
std::string CaptureStderr(const std::function<void()>& call) {
  std::FILE* temp = std::tmpfile();
  const int saved = temp ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
  if (saved < 0 || dup2(fileno(temp), STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (temp) std::fclose(temp);
    call();
    return "";
  }
  call();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = base::RetryOnEintr(
        [&] { return pread(fileno(temp), buffer, sizeof(buffer), offset); });
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
  std::fclose(temp);
  base::WriteFileDescriptor(STDERR_FILENO, text.data(), text.size());
  return text;
}

}  // namespace

void LibraryCloser::operator()(void* handle) const { dlclose(handle); }

std::string FirstErrorLine(const std::string& log) {
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    const size_t close = line.find("] ");
    if (line.empty() || line[0] != '[' || close == std::string::npos) continue;
    const std::string prefix = line.substr(0, close);
    if (prefix.find(":ERROR:") != std::string::npos ||
        prefix.find(":FATAL:") != std::string::npos) {
      return line.substr(close + 2);
    }
  }
  return "";
}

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
  auto create = reinterpret_cast<CreateFunction>(
      dlsym(plugin.library.get(), "AudioPostProcessor2Shlib_Create"));
  if (create == nullptr) {
    *error = path + " has no AudioPostProcessor2Shlib_Create";
    return false;
  }
  std::string refusal = FirstErrorLine(CaptureStderr(
      [&] { plugin.processor.reset(create(request.config, channels)); }));
  if (!plugin.processor) {
    *error = path + ": the factory returned null";
    return false;
  }
  if (!refusal.empty()) {
    *error =
        name + " refused its configuration " + request.config + ": " + refusal;
    return false;
  }
  bool configured = false;
  refusal = FirstErrorLine(CaptureStderr([&] {
    configured = plugin.processor->Configure(ProcessorConfig{rate});
  }));
  if (!configured || !refusal.empty()) {
    *error = name + ": Configure(" + std::to_string(rate) + ") failed" +
             (refusal.empty() ? "" : ": " + refusal);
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
