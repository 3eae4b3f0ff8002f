// SPDX-License-Identifier: MIT
// What both programs' command lines share: the options scanned one way
// (getopt_long's, with every long option written in full), and one form for
// a usage error.
#pragma once

#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dacfg {

// One option a command line takes.
struct ProgramOption {
  const char* long_name;  // without "--"; nullptr for a short option alone
  char short_name;        // 0 for a long option alone
  bool takes_value;
  int id;  // what Next() gives for it: 2 to 57 (getopt_long's own answers are 1, ':' and '?')
};

// One step of scanning.
struct ScannedArgument {
  enum class Kind {
    kOption,        // option `id`, with its value when it takes one
    kOperand,       // an argument that is no option (every one after "--")
    kEndOfOptions,  // "--": what follows are operands
    kEnd,           // no more arguments
    kError,         // `text` says what is wrong, naming the argument
  };
  Kind kind = Kind::kEnd;
  int id = 0;
  std::string text;      // the value, the operand or the error
  std::string argument;  // kError: the argument that is wrong, as given
};

// Scans argv[1..argc) with getopt_long: "--name value", "--name=value",
// "-x value", "-xvalue" and "--" that ends the options. A long option must
// be written in full: getopt_long's abbreviations are refused, so that a
// script keeps its meaning when an option is added. getopt_long keeps its
// state in globals: one scanner at a time.
class OptionScanner {
 public:
  // With `stop_at_operand`, the first operand ends the scan: it and what
  // follows are left to next_index(). Otherwise operands come in order
  // between the options.
  OptionScanner(int argc, char** argv, std::span<const ProgramOption> options,
                bool stop_at_operand);
  ScannedArgument Next();
  // The first argument not scanned yet.
  int next_index() const;

 private:
  int argc_;
  char** argv_;
  std::span<const ProgramOption> options_;
  bool stop_at_operand_;
  bool options_ended_ = false;
  int rest_ = 0;  // after "--" or the end of the options: the next operand
  std::string short_options_;
  std::vector<option> long_options_;

  ScannedArgument Problem(int before, int result) const;
  const ProgramOption* Named(std::string_view long_name) const;
};

// A usage error in the programs' one form, for standard error:
//   PROGRAM: WHAT
//   Usage: USAGE
//   Try 'HELP --help'.
// `help` is the command line whose --help explains (the program, or the
// program and a command).
std::string UsageErrorText(std::string_view program, std::string_view what, std::string_view usage,
                           std::string_view help);

}  // namespace dacfg
