// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/files/command_line.h"

#include <string>

#include "base/logging/logging.h"
#include "gtest/gtest.h"
#include "tests/support/log_capture.h"

namespace base {
namespace {

using vorn::test::CapturedMessage;
using vorn::test::ScopedLogCapture;

// Returns a fresh ParsedCommandLine by value, so each test parses into its own object.
ParsedCommandLine Parse(const StringVector& argv) {
  ParsedCommandLine line;
  line.ParseArgumentVector(argv);
  return line;
}

TEST(CommandLineTest, SwitchesMoveBeforeThePositionalArguments) {
  ParsedCommandLine line =
      Parse({"vorn_cli", "start", "--status-timeout=500", "vorn", "-v=2"});
  // Switches are moved ahead of the positional arguments in their original relative order, and the
  // program stays at index 0.
  EXPECT_EQ((StringVector{"vorn_cli", "--status-timeout=500", "-v=2", "start",
                          "vorn"}),
            line.elements());
  // The index is 1 (the program) plus the 2 switches, which is 3: the index of "start".
  EXPECT_EQ(3u, line.first_argument_index());
  EXPECT_EQ((StringVector{"start", "vorn"}), line.PositionalArguments());
  EXPECT_EQ("500", line.SwitchValue("status-timeout"));
  // A single-dash "-v=2" is a switch named "v" as well.
  EXPECT_EQ("2", line.SwitchValue("v"));
  EXPECT_EQ("vorn_cli", line.ProgramPath().value());
}

TEST(CommandLineTest, ElementsAreTrimmedOfWhitespace) {
  // Each element, program included, is trimmed of spaces, tabs and the \n \v \f \r characters
  // before it is classified.
  ParsedCommandLine line = Parse({" \tprog\n", " --quiet ", "\vstop\f\r"});
  EXPECT_EQ("prog", line.elements()[0]);
  EXPECT_TRUE(line.HasSwitchNamed("quiet"));
  EXPECT_EQ((StringVector{"stop"}), line.PositionalArguments());
  // A string made only of whitespace trims to empty.
  EXPECT_EQ("", std::string(TrimWhitespace(" \t\n")));
}

TEST(CommandLineTest, LastValueWinsButEveryElementStays) {
  ParsedCommandLine line =
      Parse({"p", "--status-timeout=100", "x", "--status-timeout=200"});
  // The switch map keeps the value of the last occurrence.
  EXPECT_EQ("200", line.SwitchValue("status-timeout"));
  // Both occurrences stay in elements and are moved ahead of "x", yet they count as one map entry.
  EXPECT_EQ(
      (StringVector{"p", "--status-timeout=100", "--status-timeout=200", "x"}),
      line.elements());
  EXPECT_EQ(1u, line.switches().size());
}

TEST(CommandLineTest, ValuesAndNames) {
  ParsedCommandLine line =
      Parse({"p", "--name=", "--Quiet", "--a=b=c", "---x", "--=5", "-", "s"});
  EXPECT_TRUE(line.HasSwitchNamed("name"));
  EXPECT_EQ("", line.SwitchValue("name"));
  // An absent switch also yields "", so only HasSwitchNamed tells an empty value from no switch.
  EXPECT_EQ("", line.SwitchValue("absent"));
  EXPECT_FALSE(line.HasSwitchNamed("absent"));
  EXPECT_TRUE(line.HasSwitchNamed("Quiet"));
  // Switch names are case-sensitive.
  EXPECT_FALSE(line.HasSwitchNamed("quiet"));
  // The name ends at the first '=' and everything after it, '=' included, is the value.
  EXPECT_EQ("b=c", line.SwitchValue("a"));
  // Only two dashes are stripped, so "---x" is named "-x".
  EXPECT_TRUE(line.HasSwitchNamed("-x"));
  EXPECT_EQ("5", line.SwitchValue(""));
  // A lone "-" is not a switch and stays positional.
  EXPECT_EQ((StringVector{"-", "s"}), line.PositionalArguments());
}

TEST(CommandLineTest, SingleAndDoubleDashAreOneEntry) {
  // The single-dash and double-dash forms share one map entry, but both strings are kept in
  // elements.
  ParsedCommandLine line = Parse({"p", "-quiet", "--quiet"});
  EXPECT_EQ(1u, line.switches().size());
  EXPECT_EQ((StringVector{"p", "-quiet", "--quiet"}), line.elements());
}

TEST(CommandLineTest, DoubleDashEndsSwitchParsing) {
  // Everything after the first "--" is positional, even text that looks like a switch. The "--"
  // itself stays in elements but is left out of PositionalArguments.
  ParsedCommandLine line = Parse({"vorn_cli", "stop", "--", "--help", "vorn"});
  EXPECT_FALSE(line.HasSwitchNamed("help"));
  EXPECT_EQ((StringVector{"stop", "--help", "vorn"}),
            line.PositionalArguments());
  EXPECT_EQ((StringVector{"vorn_cli", "stop", "--", "--help", "vorn"}),
            line.elements());

  // Only the first "--" ends switch parsing, so the second one is an ordinary argument.
  ParsedCommandLine twice = Parse({"p", "--", "a", "--", "b"});
  EXPECT_EQ((StringVector{"a", "--", "b"}), twice.PositionalArguments());
}

TEST(CommandLineTest, EmptyInputAndConstructors) {
  // With an empty argv there is still one element, an empty program, so positional arguments start
  // at index 1.
  ParsedCommandLine empty = Parse({});
  EXPECT_EQ(StringVector{""}, empty.elements());
  EXPECT_EQ(1u, empty.first_argument_index());
  EXPECT_TRUE(empty.PositionalArguments().empty());

  // Constructing from a FilePath trims the program path the same way.
  ParsedCommandLine program(FilePath("  /bin/pm \n"));
  EXPECT_EQ(StringVector{"/bin/pm"}, program.elements());
  EXPECT_EQ(StringVector{""}, ParsedCommandLine().elements());
}

TEST(CommandLineTest, AddSwitchKeepsOrAddsTheDashes) {
  // AddArgument is called before the switches here, yet the switches still end up ahead of
  // "service".
  ParsedCommandLine line(FilePath("pm"));
  line.AddArgument("service");
  line.AddSwitch("async", "");
  // A name that already starts with "-" keeps its own dashes, while a bare name gets "--". An
  // empty value adds no "=".
  line.AddSwitch("-v", "1");
  line.AddSwitch("--process-manager-pid-path", "/tmp/p.pid");
  EXPECT_EQ((StringVector{"pm", "--async", "-v=1",
                          "--process-manager-pid-path=/tmp/p.pid", "service"}),
            line.elements());
  EXPECT_TRUE(line.HasSwitchNamed("async"));
  EXPECT_EQ("/tmp/p.pid",
            line.SwitchValueAsPath("process-manager-pid-path").value());
}

TEST(CommandLineTest, AsciiValueRejectsHighBytes) {
  // The value of "b" contains the two bytes 0xC3 0xA9, both at or above 0x80.
  ParsedCommandLine line = Parse({"p", "--a=plain", "--b=caf\xC3\xA9"});
  EXPECT_EQ("plain", line.SwitchValueAscii("a"));
  // SwitchValueAscii returns "" when any byte of the value is not ASCII, while SwitchValue returns
  // the raw bytes.
  EXPECT_EQ("", line.SwitchValueAscii("b"));
  EXPECT_EQ("caf\xC3\xA9", line.SwitchValue("b"));
}

TEST(CommandLineTest, SplitSwitch) {
  std::string text, value;
  // Dashes alone and text without a leading dash are not switches. A switch keeps its dashes in
  // text, and with no '=' its value is "".
  EXPECT_FALSE(SplitSwitch("-", &text, &value));
  EXPECT_FALSE(SplitSwitch("--", &text, &value));
  EXPECT_FALSE(SplitSwitch("plain", &text, &value));
  ASSERT_TRUE(SplitSwitch("-v=2", &text, &value));
  EXPECT_EQ("-v", text);
  EXPECT_EQ("2", value);
  ASSERT_TRUE(SplitSwitch("--x", &text, &value));
  EXPECT_EQ("--x", text);
  EXPECT_EQ("", value);
}

TEST(CommandLineTest, CommandLineText) {
  ParsedCommandLine line =
      Parse({"/bin/pm", "svc", "--a=1", "-b", "--", "--c=2", "x y"});
  // Elements are joined with single spaces in stored order (switches first) and are not quoted, so
  // "x y" reads like two words. The "--" and what follows keep their places.
  EXPECT_EQ("/bin/pm --a=1 -b svc -- --c=2 x y", line.CommandLineText());
  EXPECT_EQ("p", Parse({"p"}).CommandLineText());
  // An empty argv has only an empty program, so the text is empty.
  EXPECT_EQ("", Parse({}).CommandLineText());
}

TEST(CommandLineTest, ProcessCommandLineIsBuiltOnce) {
  const char* first[] = {"first", "--x"};
  const char* second[] = {"second"};
  EXPECT_TRUE(InitProcessCommandLine(2, first));
  // Once the process command line exists, a later init returns false and leaves the first one in
  // place.
  EXPECT_FALSE(InitProcessCommandLine(1, second));
  EXPECT_EQ("first", ProcessCommandLine().elements()[0]);
}

TEST(CommandLineTest, AcceptedSwitchCheckWarnsInNameOrder) {
  ParsedCommandLine line =
      Parse({"p", "--zeta", "--quiet", "--alpha", "--volume=3", "-quiet"});
  // Lowers the minimum log level so that the warnings reach the capture.
  logging::SetMinLogLevel(0);
  ScopedLogCapture capture;
  // "-quiet" and "--quiet" share one entry, so it is checked once. Only "zeta" and "alpha" appear
  // in neither list.
  bool accepted = CheckAcceptedSwitches(line, {"quiet", "v"}, {"volume"});
  EXPECT_FALSE(accepted);
  // In name order, the summary last; "quiet" and "volume" are accepted.
  EXPECT_EQ(
      "Unknown flag specified: alpha\n"
      "Unknown flag specified: zeta\n"
      "Some invalid flags were specified. Please check help or usage for "
      "more information on available flags\n",
      capture.Texts());
  // Every captured message, the summary included, must be a warning logged from command_line.cc.
  for (const CapturedMessage& message : capture.messages()) {
    EXPECT_EQ(logging::LOG_WARNING, message.severity) << message.text;
    EXPECT_EQ("command_line.cc", message.file) << message.text;
  }
}

TEST(CommandLineTest, VerbositySwitchesAreHandedToLoggingSettings) {
  logging::LoggingSettings settings;
  // The values of "v" and "vmodule" are copied into the settings' optionals, and the positional
  // "start" is ignored.
  AddVerbositySwitches(Parse({"p", "start", "--vmodule=net*=2", "--v=3"}),
                       &settings);
  EXPECT_EQ("3", settings.v_switch.value_or("absent"));
  EXPECT_EQ("net*=2", settings.vmodule_switch.value_or("absent"));

  logging::LoggingSettings only_v;
  // A "-v" without a value sets v_switch to "". The "--vmodule" after "--" is positional, so
  // vmodule_switch stays unset.
  AddVerbositySwitches(Parse({"p", "-v", "--", "--vmodule=x=1"}), &only_v);
  EXPECT_EQ("", only_v.v_switch.value_or("absent"));
  EXPECT_FALSE(only_v.vmodule_switch);

  logging::LoggingSettings none;
  // "verbose" matches neither name, so both optionals stay empty.
  AddVerbositySwitches(Parse({"p", "--verbose=1"}), &none);
  EXPECT_FALSE(none.v_switch);
  EXPECT_FALSE(none.vmodule_switch);
}

TEST(CommandLineTest, AcceptedSwitchCheckIsSilentWhenAllAreKnown) {
  ParsedCommandLine line = Parse({"p", "--v=1", "--volume", "start"});
  ScopedLogCapture capture;
  // When every switch is in one of the lists, the check returns true and logs nothing.
  EXPECT_TRUE(CheckAcceptedSwitches(line, {"v"}, {"volume"}));
  EXPECT_EQ("", capture.Texts());
}

}  // namespace
}  // namespace base
