// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/usage.h"

#include <cstdint>
#include <cstdio>

#include "base/logging/logging.h"
#include "base/logging/string_number.h"
#include "vorn_package/package_utils.h"

namespace vorn {

namespace {

// rfind from index 73 finds a blank among the first 74 characters; without one, 74 characters are
// taken, so with the six-blank indent no printed line exceeds 80 columns.
constexpr size_t kWrapWidth = 73;  // text per line when breaking at a blank
constexpr const char kIndent[] = "      ";

void PrintDescription(const char* description) {
  printf("%s\n", WrapHelpText(description).c_str());
}

}  // namespace

// Built from kOptionUsage only, so the switches of kUnlistedOptionUsage are not in it.
base::StringVector AcceptedOptionNames() {
  base::StringVector names;
  for (size_t i = 0; i < kOptionUsageCount; ++i) {
    names.emplace_back(kOptionUsage[i].name);
  }
  return names;
}

// Empty text yields "" with no indent, so PrintDescription then prints only a line feed. Example:
// 100 characters without a blank become the indent, 74 characters and a line feed, then the indent
// and the last 26 characters.
std::string WrapHelpText(std::string_view text) {
  std::string wrapped;
  size_t i = 0;
  while (i < text.size()) {
    std::string_view rest = text.substr(i);
    wrapped += kIndent;
    if (rest.size() <= kWrapWidth) {
      wrapped.append(rest);
      break;
    }
    size_t blank = rest.rfind(' ', kWrapWidth);
    if (blank != std::string_view::npos) {
      wrapped.append(rest.substr(0, blank));
      // Skipping blank + 1 drops the blank the line broke at, so the next line does not begin with
      // it.
      i += blank + 1;
    } else {
      wrapped.append(rest.substr(0, kWrapWidth + 1));
      i += kWrapWidth + 1;
    }
    wrapped += '\n';
  }
  return wrapped;
}

int PrintUsageWithConfigs(const std::string& program_name,
                          const std::vector<ProcessConfig>* configs) {
  printf("\nUsage: %s <options> <command>\n", program_name.c_str());
  printf("\ncommands:\n");
  for (size_t i = 0; i < kCommandUsageCount; ++i) {
    printf("  %s\n", kCommandUsage[i].name);
    PrintDescription(kCommandUsage[i].description);
  }
  printf("\noptions:\n");
  for (size_t i = 0; i < kOptionUsageCount; ++i) {
    const UsageEntry& option = kOptionUsage[i];
    if (option.placeholder) {
      printf("  --%s=%s\n", option.name, option.placeholder);
    } else {
      printf("  --%s\n", option.name);
    }
    PrintDescription(option.description);
  }
  if (configs) {
    for (const ProcessConfig& config : *configs) {
      // Records without external flags are skipped, so no empty section heading is printed.
      if (config.external_flags.empty()) continue;
      printf("\noptions for service \"%s\":\n", config.name.c_str());
      for (const ExternalFlag& flag : config.external_flags) {
        if (flag.value_expression.empty()) {
          printf("  --%s\n", flag.name.c_str());
        } else {
          printf("  --%s=%s\n", flag.name.c_str(),
                 flag.value_expression.c_str());
        }
        // Unlike PrintDescription, an empty flag description prints nothing, not a blank line.
        if (!flag.description.empty()) {
          printf("%s\n", WrapHelpText(flag.description).c_str());
        }
      }
    }
  }
  printf("\n\n");
  // The usage text is printed either way; 1 reports that process.json was not loaded, and main
  // passes it on, so --help then exits with 1.
  return configs ? 0 : 1;
}

int PrintUsage(const PackageContext& context, const std::string& program_name) {
  std::vector<ProcessConfig> configs;
  bool loaded =
      LoadProcessConfigs(context, GetProcessConfigPath(context), &configs);
  return PrintUsageWithConfigs(program_name, loaded ? &configs : nullptr);
}

void PrintStatusUsage(const std::string& program_name) {
  printf("\nUsage: %s [status-command]\n", program_name.c_str());
  printf("\nstatus-commands:\n");
  for (size_t i = 0; i < kStatusCommandUsageCount; ++i) {
    const UsageEntry& command = kStatusCommandUsage[i];
    // A null placeholder prints as "", so the bare "status" row ends in two blanks, while
    // get_app_config prints "  status get_app_config [app-id ...]".
    printf("  %s %s %s\n", "status", command.name,
           command.placeholder ? command.placeholder : "");
    PrintDescription(command.description);
  }
}

base::TimeDelta ParseStatusTimeout(
    const base::ParsedCommandLine& command_line) {
  if (!command_line.HasSwitchNamed("status-timeout")) return base::TimeDelta();
  std::string text = command_line.SwitchValue("status-timeout");
  int32_t milliseconds = 0;
  // Text that is not a whole int32 number, such as "abc", logs a warning and falls back to zero.
  if (!base::StringToInt32(text, &milliseconds)) {
    LOG(WARNING) << "Invalid timeout value: " << text;
    return base::TimeDelta();
  }
  // Zero or a negative value gives zero without a warning; "250" gives 250 ms.
  if (milliseconds <= 0) return base::TimeDelta();
  return base::TimeDelta::FromMilliseconds(milliseconds);
}

}  // namespace vorn
