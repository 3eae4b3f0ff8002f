// SPDX-License-Identifier: MIT
// The option scanner both programs share: what getopt_long takes, long
// options only in full, and each kind of mistake named.
#include "base/program_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dacfg {
namespace {

// Ids that come back in ScannedArgument::id, by which Scan tells the options apart.
enum : int { kWait = 2, kFlag, kDirectory };
// The third field says whether the option takes a value. Both long names begin with "w", so "--w"
// has two full names to suggest and "--wai" just one.
constexpr ProgramOption kOptions[] = {
    {"wait", 0, true, kWait},
    {"window", 0, false, kFlag},
    {nullptr, 'C', true, kDirectory},
};

// Each step as text: "wait=5", "operand:x", "--", "error:...", ending at
// the end of the scan.
std::vector<std::string> Scan(std::vector<std::string> args, bool stop_at_operand = false) {
  // Index 0 holds the program's name, as in main, so the first real argument is at index 1 and the
  // "rest at" numbers count from there.
  args.insert(args.begin(), "program");
  // These pointers lead into the strings of args, so args must not grow or change once they are
  // taken; the insert above has to come first.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null pointer that main's argv has too; the count passed below comes from args and
  // leaves it out.
  argv.push_back(nullptr);
  OptionScanner scanner(static_cast<int>(args.size()), argv.data(), kOptions, stop_at_operand);
  std::vector<std::string> steps;
  for (;;) {
    const ScannedArgument a = scanner.Next();
    switch (a.kind) {
      case ScannedArgument::Kind::kEnd:
        // In this mode the scan ends before the operands, so the step records the index where the
        // caller would go on.
        if (stop_at_operand) steps.push_back("rest at " + std::to_string(scanner.next_index()));
        return steps;
      case ScannedArgument::Kind::kOption:
        // The flag's text is not shown, as it takes no value; an id that is neither kWait nor
        // kFlag is shown as "C=".
        steps.push_back(a.id == kWait   ? "wait=" + a.text
                        : a.id == kFlag ? "window"
                                        : "C=" + a.text);
        break;
      case ScannedArgument::Kind::kOperand:
        steps.push_back("operand:" + a.text);
        break;
      case ScannedArgument::Kind::kEndOfOptions:
        steps.push_back("--");
        break;
      case ScannedArgument::Kind::kError:
        steps.push_back("error:" + a.text);
        // An error ends the scan, so it is the last step in an expected list.
        return steps;
    }
  }
}

TEST(OptionScanner, TakesWhatGetoptLongTakesWithLongOptionsInFull) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> steps;
  };
  // A value may be joined on or be the next argument, even one with a leading dash: "--wait -x"
  // gives "wait=-x". After "--" everything is an operand, and a lone "-" is one as well.
  const std::vector<Case> cases = {
      {{"--wait", "5", "x", "--window"}, {"wait=5", "operand:x", "window"}},
      {{"--wait=5", "-C", "d", "-Ce"}, {"wait=5", "C=d", "C=e"}},
      {{"x", "--", "--wait", "-"}, {"operand:x", "--", "operand:--wait", "operand:-"}},
      {{"--wait", "-x"}, {"wait=-x"}},
      {{"--wai", "5"}, {"error:unknown option '--wai' (options are written in full: --wait)"}},
      {{"--w"}, {"error:unknown option '--w' (options are written in full: --wait, --window)"}},
      {{"--bogus"}, {"error:unknown option '--bogus'"}},
      {{"--window=1"}, {"error:option '--window' takes no value"}},
      {{"--wait"}, {"error:option '--wait' needs a value"}},
      {{"-C"}, {"error:option '-C' needs a value"}},
      {{"-x"}, {"error:unknown option '-x'"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets show in a failure message where each argument begins and ends.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(Scan(c.args), c.steps) << shown;
  }
}

TEST(OptionScanner, StopsAtTheFirstOperandWhenAsked) {
  // With the program's name at 0, "-C" at 1 and "d" at 2, the rest starts at "show", index 3; the
  // "--wait" behind it is left unscanned.
  EXPECT_EQ(Scan({"-C", "d", "show", "--wait", "1"}, true),
            (std::vector<std::string>{"C=d", "rest at 3"}));
  // The "--" is consumed and reported, so the rest starts after it.
  EXPECT_EQ(Scan({"--", "show"}, true), (std::vector<std::string>{"--", "rest at 2"}));
  EXPECT_EQ(Scan({}, true), (std::vector<std::string>{"rest at 1"}));
}

TEST(UsageErrorText, SaysWhatIsWrongTheUsageAndWhichHelp) {
  EXPECT_EQ(UsageErrorText("dacfg-tool", "set node: FIELD is missing",
                           "dacfg-tool set node N FIELD VALUE", "dacfg-tool set node"),
            "dacfg-tool: set node: FIELD is missing\n"
            "Usage: dacfg-tool set node N FIELD VALUE\n"
            "Try 'dacfg-tool set node --help'.\n");
}

}  // namespace
}  // namespace dacfg
