// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "post_processors/plugin_config.h"

#include <cstdlib>

#include "base/json/json_reader.h"
#include "base/logging/logging.h"

namespace post_processors {

namespace {

constexpr int kMaxConfigDepth = 200;

}  // namespace

std::unique_ptr<base::JsonValue> ParseConfigDictionary(std::string_view text,
                                                       std::string* error) {
  // JSON_PARSE_RFC is strict: no comments or trailing commas, and nesting deeper than
  // kMaxConfigDepth fails the parse.
  base::JsonReader reader(base::JSON_PARSE_RFC, kMaxConfigDepth);
  std::unique_ptr<base::JsonValue> root = reader.ReadToValue(text);
  if (!root) {
    *error = "the configuration is not valid JSON";
    const std::string detail = reader.GetErrorMessage();
    // The reader's own message is added in parentheses only when it has one, so the error may be
    // the bare sentence.
    if (!detail.empty()) *error += " (" + detail + ")";
    return nullptr;
  }
  // Valid JSON that is a number, string or list, such as 42 or [], still gets refused here.
  if (!root->is_dict()) {
    *error = "the configuration is not a JSON dictionary";
    return nullptr;
  }
  return root;
}

bool FindNumber(const base::JsonValue& dict, std::string_view key,
                double* out) {
  const base::JsonValue* value = dict.FindKey(key);
  // The null check comes first, so a missing key returns false without touching *out.
  return value != nullptr && value->GetAsDouble(out);
}

void ApplyLogLevelFromEnvironment() {
  const char* value = std::getenv(kLogLevelVariable);
  if (value == nullptr || *value == '\0') return;
  for (int level = logging::LOG_INFO; level <= logging::LOG_FATAL; ++level) {
    // Each name from INFO up to FATAL is compared as a whole string, so only an exact match sets
    // the level.
    if (logging::SeverityName(level) == value) {
      logging::SetMinLogLevel(level);
      return;
    }
  }
  LOG(WARNING) << "Ignoring " << kLogLevelVariable << "="
               << logging::EscapeForLog(value)
               << ": give INFO, WARNING, ERROR or FATAL";
}

bool AcceptSampleRate(int32_t sample_rate, std::string_view processor) {
  if (sample_rate > 0) return true;
  LOG(ERROR) << processor << ": ignoring a sample rate that is not positive: "
             << sample_rate;
  return false;
}

}  // namespace post_processors
