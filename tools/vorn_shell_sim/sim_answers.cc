// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_shell_sim/sim_answers.h"

#include <string>
#include <utility>

namespace sim {

namespace {

// Ties each fault to the name used for it on the command line and in listings.
struct FaultNameEntry {
  Fault fault;
  const char* name;
};

// The one table that FaultName, ParseFault and AllFaultNames search in order. A Fault left out of
// it cannot be parsed and prints as "none", and its order is the order AllFaultNames lists.
constexpr FaultNameEntry kFaultNames[] = {
    {Fault::kNone, "none"},
    {Fault::kNeverAnswer, "never-answer"},
    {Fault::kAnswerTwice, "answer-twice"},
    {Fault::kStringRequestId, "string-request-id"},
    {Fault::kNoType, "no-type"},
    {Fault::kOversizedFrame, "oversized-frame"},
    {Fault::kMalformedBody, "malformed-body"},
    {Fault::kCloseMidRequest, "close-mid-request"},
    {Fault::kAnswerLate, "answer-late"},
    {Fault::kNotListening, "not-listening"},
    {Fault::kInvalidFlood, "invalid-flood"},
    {Fault::kControlBytes, "control-bytes"},
    {Fault::kHugeAnswer, "huge-answer"},
    {Fault::kDeepNesting, "deep-nesting"},
    {Fault::kHostileStrings, "hostile-strings"},
    {Fault::kOddNumbers, "odd-numbers"},
    {Fault::kNotANumber, "not-a-number"},
};

base::JsonValue NewDict() {
  return base::JsonValue(base::JsonValue::Type::DICTIONARY);
}

// A JSON list of exactly two strings, in the order given.
base::JsonValue StringList(const char* first, const char* second) {
  base::JsonValue::ListStorage list;
  list.emplace_back(first);
  list.emplace_back(second);
  return base::JsonValue(std::move(list));
}

// The same status on every GET_STATUS: one application "radio" with a fixed session id, volume
// level 0.4 and not muted, active input and not in standby.
base::JsonValue ReceiverStatus() {
  base::JsonValue app = NewDict();
  app.SetKey("appId", base::JsonValue("radio"));
  app.SetKey("displayName", base::JsonValue("Radio"));
  app.SetKey("isIdleScreen", base::JsonValue(false));
  app.SetKey("sessionId", base::JsonValue("5e1f0c2a"));
  base::JsonValue::ListStorage apps;
  apps.push_back(std::move(app));

  base::JsonValue volume = NewDict();
  volume.SetKey("level", base::JsonValue(0.4));
  volume.SetKey("muted", base::JsonValue(false));

  base::JsonValue status = NewDict();
  status.SetKey("applications", base::JsonValue(std::move(apps)));
  status.SetKey("isActiveInput", base::JsonValue(true));
  status.SetKey("isStandBy", base::JsonValue(false));
  status.SetKey("volume", std::move(volume));
  return status;
}

// Only the name varies between calls; capabilities, model, UDN and the integer version 12 are
// fixed.
base::JsonValue DeviceInfo(const std::string& name) {
  base::JsonValue info = NewDict();
  info.SetKey("capabilities", StringList("audio", "multizone"));
  info.SetKey("deviceModel", base::JsonValue("vorn_shell_sim"));
  info.SetKey("name", base::JsonValue(name));
  info.SetKey("ssdpUdn",
              base::JsonValue("0d3c6f6e-5f36-4c1e-9a51-7d1c0b6f2e11"));
  info.SetKey("version", base::JsonValue(12));
  return info;
}

}  // namespace

// A Fault that is not in the table also yields "none", so it reads the same as Fault::kNone.
const char* FaultName(Fault fault) {
  for (const FaultNameEntry& entry : kFaultNames) {
    if (entry.fault == fault) return entry.name;
  }
  return "none";
}

// The match is exact and case-sensitive; on failure *fault is left as it was.
bool ParseFault(const std::string& name, Fault* fault) {
  for (const FaultNameEntry& entry : kFaultNames) {
    if (name == entry.name) {
      *fault = entry.fault;
      return true;
    }
  }
  return false;
}

// Joins the names with ", ", as in "none, never-answer, answer-twice, ...".
std::string AllFaultNames() {
  std::string names;
  for (const FaultNameEntry& entry : kFaultNames) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

// Starts with two app configs, "A1" and "radio", which ClearAppConfigs removes and SetAppConfig
// can replace.
AnswerBook::AnswerBook() {
  base::JsonValue a1 = NewDict();
  a1.SetKey("autoplay", base::JsonValue(true));
  a1.SetKey("maxBitrateKbps", base::JsonValue(320));
  app_configs_["A1"] = std::move(a1);
  base::JsonValue radio = NewDict();
  radio.SetKey("region", base::JsonValue("eu"));
  radio.SetKey("stations", StringList("news", "jazz"));
  app_configs_["radio"] = std::move(radio);
}

void AnswerBook::ClearAppConfigs() { app_configs_.clear(); }

void AnswerBook::SetAppConfig(const std::string& app_id,
                              base::JsonValue config) {
  app_configs_[app_id] = std::move(config);
}

// Answers only requests with an integer requestId; otherwise it returns false and leaves *answer
// untouched. A request without a string "type" gets an empty type and so an INVALID_REQUEST answer
// whose reason ends after the colon. GET_STATUS and INVALID_REQUEST answers carry "type", while
// the other two carry "responseType".
bool AnswerBook::Answer(const base::JsonValue& request,
                        base::JsonValue* answer) const {
  const base::JsonValue* id =
      request.FindKeyOfType("requestId", base::JsonValue::Type::INTEGER);
  if (id == nullptr) return false;
  std::string type;
  request.GetString("type", &type);

  base::JsonValue result(base::JsonValue::Type::DICTIONARY);
  result.SetKey("requestId", base::JsonValue(id->GetInt()));
  if (type == "GET_STATUS") {
    result.SetKey("type", base::JsonValue("RECEIVER_STATUS"));
    result.SetKey("status", ReceiverStatus());
  } else if (type == "GET_APP_CONFIG") {
    std::string app_id;
    // A missing appId reads as the empty id; an id with no stored config gets an empty dictionary
    // as appConfig.
    request.GetString("appId", &app_id);
    result.SetKey("responseType", base::JsonValue("APP_CONFIG"));
    result.SetKey("appId", base::JsonValue(app_id));
    auto found = app_configs_.find(app_id);
    // Cloned because Answer is const and the stored config must stay for later requests.
    result.SetKey("appConfig",
                  found != app_configs_.end()
                      ? found->second.Clone()
                      : base::JsonValue(base::JsonValue::Type::DICTIONARY));
  } else if (type == "GET_DEVICE_INFO") {
    result.SetKey("responseType", base::JsonValue("DEVICE_INFO"));
    result.SetKey("deviceInfo", DeviceInfo(device_name_));
  } else {
    result.SetKey("type", base::JsonValue("INVALID_REQUEST"));
    result.SetKey("reason", base::JsonValue("unknown request type: " + type));
  }
  *answer = std::move(result);
  return true;
}

// The answer grown to about 60000 bytes of JSON, within the 65536 a frame
// may hold: 4000 numbers and a long text.
void GrowAnswer(base::JsonValue* answer) {
  base::JsonValue::ListStorage numbers;
  for (int i = 0; i < 4000; ++i) numbers.emplace_back(i);
  answer->SetKey("filler", base::JsonValue(std::move(numbers)));
  // Without spaces, 0..3999 take 14890 digits plus 3999 commas, about 18.9 KB, and the note adds
  // 38000 bytes.
  answer->SetKey("note", base::JsonValue(std::string(38000, 'x')));
}

// A number under 150 nested dictionaries, each {"d": ...}.
void NestAnswer(base::JsonValue* answer) {
  base::JsonValue inner = NewDict();
  inner.SetKey("level", base::JsonValue(1));
  // Each pass wraps the previous value under "d"; after 150 passes "deep" holds 151 dictionaries,
  // with {"level": 1} innermost. Reassigning the moved-from inner is what carries the chain
  // forward.
  for (int i = 0; i < 150; ++i) {
    base::JsonValue outer = NewDict();
    outer.SetKey("d", std::move(inner));
    inner = std::move(outer);
  }
  answer->SetKey("deep", std::move(inner));
}

void AddHostileStrings(base::JsonValue* answer) {
  base::JsonValue odd = NewDict();
  // "ctl\x01" and "ctl\x02" differ only in a control character.
  for (const char* key :
       {"quote\"d", "back\\slash", "line\nfeed", "carriage\rreturn",
        "esc\x1b[31mred", "tab\there", "dot.ted", "\xc3\xbcml\xc3\xa4ut",
        "ctl\x01", "ctl\x02"}) {
    // Every key gets the value 1, and keys that only look alike stay separate entries.
    odd.SetKey(key, base::JsonValue(1));
  }
  base::JsonValue dot = NewDict();
  dot.SetKey("ted", base::JsonValue(2));  // "odd.dot.ted" once more
  odd.SetKey("dot", std::move(dot));
  answer->SetKey("odd", std::move(odd));
  // A name of 257 bytes: 21 with quotes, escapes and control characters,
  // then 118 two-byte letters (U+00E9), the last across byte 256.
  std::string name = "Living \"room\"\n\\\x01\x1b[2J!";
  while (name.size() < 257) name += "\xc3\xa9";
  // Only a GET_DEVICE_INFO answer has deviceInfo; every other answer gets just the "odd"
  // dictionary.
  if (base::JsonValue* info = answer->FindKey("deviceInfo")) {
    info->SetKey("name", base::JsonValue(name));
  }
}

// Only five faults change the built answer here; every other fault leaves it as Answer made it.
void ApplyAnswerFault(Fault fault, base::JsonValue* answer) {
  if (fault == Fault::kHugeAnswer) {
    GrowAnswer(answer);
  } else if (fault == Fault::kDeepNesting) {
    NestAnswer(answer);
  } else if (fault == Fault::kHostileStrings) {
    AddHostileStrings(answer);
  } else if (fault == Fault::kStringRequestId) {
    int id = 0;
    // Turns an integer id into its decimal text, so 7 becomes "7"; an answer without an integer
    // requestId is left alone.
    if (answer->GetInteger("requestId", &id)) {
      answer->SetKey("requestId", base::JsonValue(std::to_string(id)));
    }
  } else if (fault == Fault::kNoType) {
    // Both keys are removed because which one an answer carries depends on its request type.
    answer->RemoveKey("type");
    answer->RemoveKey("responseType");
  }
}

// Works on the serialized text, inserting members right after the opening brace. Text not starting
// with '{' is returned unchanged. Each insert ends with a comma, relying on a member after it, as
// the requestId of every answer from Answer provides.
void ApplyAnswerTextFault(Fault fault, std::string* text) {
  if (text->empty() || (*text)[0] != '{') return;
  if (fault == Fault::kOddNumbers) {
    // The members are one past INT32_MAX, a 301-digit integer (1 followed by 300 zeros), the
    // largest finite double, negative zero and the smallest positive double.
    text->insert(1,
                 "\"beyondInt32\":2147483648,"
                 "\"hugeInteger\":1" +
                     std::string(300, '0') +
                     ","
                     "\"largest\":1.7976931348623157e308,"
                     "\"negativeZero\":-0.0,\"smallest\":5e-324,");
  } else if (fault == Fault::kNotANumber) {
    // NaN is not a JSON token, and 1e400 is beyond the double range.
    text->insert(1, "\"level\":NaN,\"huge\":1e400,");
  }
}

}  // namespace sim
