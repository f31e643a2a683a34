// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// vorn_cli_docs: fills the manual page and the bash completion of vorn_cli
// from the same tables that print its usage text, at build time, so that
// neither can name a switch or a command the program does not have.
//
//   vorn_cli_docs man  packaging/vorn_cli.1.in  build/packaging/vorn_cli.1 1.0
//   vorn_cli_docs bash packaging/vorn_cli.bash.in build/packaging/vorn_cli 1.0
//
// The template is copied to the output with each placeholder replaced:
//   @COMMANDS@          the commands ("start vorn", ...)
//   @STATUS_COMMANDS@   the status sub-commands
//   @OPTIONS@           the switches of the usage text
//   @UNLISTED_OPTIONS@  the switches read but not listed there
//   @IDENTITY_RULES@    (man only) the rows of the table of checks by which
//                       vorn_cli tells the package's processes, one per row
//                       of kIdentityRules (process_identity.h)
//   @UNLISTED_COMMANDS@ the commands run but not listed there ("metrics")
//   @VERSION@           the version given as the last argument
//   @DATE@              the build date, YYYY-MM-DD in UTC: SOURCE_DATE_EPOCH
//                       when set (reproducible builds), else today
// For "man" each table becomes a list of roff paragraphs; for "bash" a
// space-separated list of shell words, quoted where they hold blanks.
// Any other @NAME@ left in the output (a misspelt or new placeholder) is an
// error. Exit status 0, or 1 with a message on standard error.

// Built for the build machine of a cross build too: it links only the
// usage tables and the base library's number parser (and reads the identity
// rules' table from its header).

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "base/logging/string_number.h"
#include "vorn_package/process_identity.h"
#include "vorn_package/usage_tables.h"

namespace {

// `text` with the characters roff would take as requests or escapes made
// literal; with `dashes`, "-" becomes the minus sign options are written with.
std::string Roff(const std::string& text, bool dashes) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && dashes) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// `text` as roff input lines: a new line after each sentence, as roff
// expects, and lines kept within 72 characters, broken at blanks.
std::string RoffLines(const std::string& text) {
  std::string out;
  size_t line_start = 0;  // where the current line begins in `out`
  size_t i = 0;
  while (i < text.size()) {
    size_t blank = text.find(' ', i);
    if (blank == std::string::npos) blank = text.size();
    if (out.size() > line_start && out.size() - line_start + (blank - i) > 72) {
      out.back() = '\n';  // the blank before this word
      line_start = out.size();
    }
    // A line must not start with a control character.
    if (out.size() == line_start && (text[i] == '.' || text[i] == '\'')) {
      out += "\\&";
    }
    out.append(text, i, blank - i);
    if (blank < text.size()) {
      // "e.g. garbage" is no sentence end; ". Vorn" is.
      bool sentence_end = text[blank - 1] == '.' && blank + 1 < text.size() &&
                          isupper(static_cast<unsigned char>(text[blank + 1]));
      out += sentence_end ? '\n' : ' ';
      if (sentence_end) line_start = out.size();
    }
    i = blank + 1;
  }
  return out;
}

// One ".TP" paragraph per row: the tag in bold (its placeholder in italics),
// then the description. `prefix` goes before each name ("--", "status ").
std::string ManRows(const vorn::UsageEntry* rows, size_t count,
                    const std::string& prefix, const char* joiner) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const vorn::UsageEntry& row = rows[i];
    std::string name = Roff(prefix + row.name, true);
    out += ".TP\n";
    if (row.placeholder) {
      // Alternating fonts: bold name, italic placeholder.
      out += ".BI \"" + name + joiner + "\" \"" + Roff(row.placeholder, true) +
             "\"\n";
    } else {
      out += ".B \"" + name + "\"\n";
    }
    out += RoffLines(Roff(row.description, false)) + "\n";
  }
  return out;
}

// The names as shell words; `option` adds "--" and, for a switch that takes
// a value, "=" (bash then waits for the value instead of adding a blank).
std::string ShellWords(const vorn::UsageEntry* rows, size_t count,
                       bool option) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    std::string word = rows[i].name;
    if (word.empty()) continue;  // "status" with no sub-command
    if (option) word = "--" + word + (rows[i].placeholder ? "=" : "");
    if (!out.empty()) out += ' ';
    out += word.find(' ') == std::string::npos ? word : "'" + word + "'";
  }
  return out;
}

// The rows of a three-column tbl table, one per check of the identity rule.
std::string ManIdentityRows() {
  std::string out;
  for (const vorn::IdentityRule& rule : vorn::kIdentityRules) {
    const char* separator = "";
    for (const char* cell : {rule.subject, rule.check, rule.otherwise}) {
      out += std::string(separator) + "T{\n" + RoffLines(Roff(cell, false)) +
             "\nT}";
      separator = "|";
    }
    out += "\n";
  }
  return out;
}

// The build date as YYYY-MM-DD (UTC): SOURCE_DATE_EPOCH when set, else now.
// False, with `*error` set, when SOURCE_DATE_EPOCH is no number of seconds.
bool BuildDate(std::string* date, std::string* error) {
  time_t seconds = time(nullptr);
  if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
    int64_t value = 0;
    if (!base::StringToInt64(epoch, &value) || value < 0 ||
        value > std::numeric_limits<time_t>::max()) {
      *error =
          std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + epoch;
      return false;
    }
    seconds = static_cast<time_t>(value);
  }
  struct tm utc;
  char text[16];
  if (gmtime_r(&seconds, &utc) == nullptr ||
      strftime(text, sizeof(text), "%Y-%m-%d", &utc) == 0) {
    *error = "cannot format the build date";
    return false;
  }
  *date = text;
  return true;
}

// The first "@NAME@" (capitals and underscores) in `line`, or "".
std::string FindPlaceholder(const std::string& line) {
  for (size_t at = line.find('@'); at != std::string::npos;
       at = line.find('@', at + 1)) {
    size_t end = at + 1;
    while (
        end < line.size() &&
        (isupper(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
      ++end;
    }
    if (end > at + 1 && end < line.size() && line[end] == '@') {
      return line.substr(at, end - at + 1);
    }
  }
  return "";
}

std::string Expand(const std::string& placeholder, bool man) {
  if (placeholder == "@COMMANDS@") {
    return man ? ManRows(vorn::kCommandUsage, vorn::kCommandUsageCount, "", "")
               : ShellWords(vorn::kCommandUsage, vorn::kCommandUsageCount,
                            false);
  }
  if (placeholder == "@STATUS_COMMANDS@") {
    return man ? ManRows(vorn::kStatusCommandUsage,
                         vorn::kStatusCommandUsageCount, "status ", " ")
               : ShellWords(vorn::kStatusCommandUsage,
                            vorn::kStatusCommandUsageCount, false);
  }
  if (placeholder == "@OPTIONS@") {
    return man ? ManRows(vorn::kOptionUsage, vorn::kOptionUsageCount, "--", "=")
               : ShellWords(vorn::kOptionUsage, vorn::kOptionUsageCount, true);
  }
  if (placeholder == "@UNLISTED_OPTIONS@") {
    return man ? ManRows(vorn::kUnlistedOptionUsage,
                         vorn::kUnlistedOptionUsageCount, "--", "=")
               : ShellWords(vorn::kUnlistedOptionUsage,
                            vorn::kUnlistedOptionUsageCount, true);
  }
  if (placeholder == "@IDENTITY_RULES@" && man) return ManIdentityRows();
  if (placeholder == "@UNLISTED_COMMANDS@") {
    return man ? ManRows(vorn::kUnlistedCommandUsage,
                         vorn::kUnlistedCommandUsageCount, "", "")
               : ShellWords(vorn::kUnlistedCommandUsage,
                            vorn::kUnlistedCommandUsageCount, false);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 ||
      (strcmp(argv[1], "man") != 0 && strcmp(argv[1], "bash") != 0)) {
    fprintf(stderr, "usage: %s man|bash <template> <output> <version>\n",
            argv[0]);
    return 1;
  }
  bool man = strcmp(argv[1], "man") == 0;
  const std::string version = argv[4];
  std::string date;
  std::string error;
  if (!BuildDate(&date, &error)) {
    fprintf(stderr, "vorn_cli_docs: %s\n", error.c_str());
    return 1;
  }
  std::ifstream in(argv[2]);
  if (!in) {
    fprintf(stderr, "vorn_cli_docs: cannot read %s\n", argv[2]);
    return 1;
  }
  std::ostringstream out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A table placeholder stands alone on its line (man) or anywhere in it
    // (bash).
    for (const char* name :
         {"@COMMANDS@", "@STATUS_COMMANDS@", "@OPTIONS@", "@UNLISTED_OPTIONS@",
          "@UNLISTED_COMMANDS@", "@IDENTITY_RULES@"}) {
      size_t at = line.find(name);
      if (at == std::string::npos) continue;
      std::string value = Expand(name, man);
      if (man && !value.empty() && value.back() == '\n') value.pop_back();
      line.replace(at, strlen(name), value);
    }
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string&>{"@VERSION@", version},
          {"@DATE@", date}}) {
      for (size_t at; (at = line.find(name)) != std::string::npos;) {
        line.replace(at, strlen(name), value);
      }
    }
    std::string unfilled = FindPlaceholder(line);
    if (!unfilled.empty()) {
      fprintf(stderr, "vorn_cli_docs: %s:%d: unknown placeholder %s\n", argv[2],
              number, unfilled.c_str());
      return 1;
    }
    out << line << '\n';
  }
  std::ofstream file(argv[3], std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    fprintf(stderr, "vorn_cli_docs: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
