// SPDX-License-Identifier: MIT
#include "base/program_options.hpp"

#include <unistd.h>

namespace dacfg {

namespace {

// The name of a long option as written: "--wait=5" gives "wait".
std::string_view WrittenName(const char* argument) {
  std::string_view name(argument);
  name.remove_prefix(2);
  return name.substr(0, name.find('='));
}

bool IsLongOption(const char* argument) {
  return argument[0] == '-' && argument[1] == '-' && argument[2] != '\0';
}

}  // namespace

OptionScanner::OptionScanner(int argc, char** argv, std::span<const ProgramOption> options,
                             bool stop_at_operand)
    : argc_(argc), argv_(argv), options_(options), stop_at_operand_(stop_at_operand) {
  // "+": stop at the first operand; "-": give operands in order, never
  // moving the arguments about; ":": a missing value is told apart.
  short_options_ = stop_at_operand ? "+:" : "-:";
  for (const ProgramOption& o : options) {
    if (o.short_name != 0) {
      short_options_ += o.short_name;
      if (o.takes_value) short_options_ += ':';
    }
    if (o.long_name != nullptr) {
      long_options_.push_back(
          {o.long_name, o.takes_value ? required_argument : no_argument, nullptr, o.id});
    }
  }
  long_options_.push_back({nullptr, 0, nullptr, 0});
  optind = 0;  // getopt_long starts afresh
  opterr = 0;  // the messages are the program's own
}

int OptionScanner::next_index() const { return options_ended_ ? rest_ : optind; }

const ProgramOption* OptionScanner::Named(std::string_view long_name) const {
  for (const ProgramOption& o : options_) {
    if (o.long_name != nullptr && long_name == o.long_name) return &o;
  }
  return nullptr;
}

ScannedArgument OptionScanner::Next() {
  using Kind = ScannedArgument::Kind;
  if (options_ended_) {
    if (stop_at_operand_ || rest_ >= argc_) return {};
    return {Kind::kOperand, 0, argv_[rest_++], {}};
  }
  // optind is 0 before the first call: the first argument is then 1.
  const int before = optind == 0 ? 1 : optind;
  int index = -1;
  const int result =
      getopt_long(argc_, argv_, short_options_.c_str(), long_options_.data(), &index);
  if (result == -1) {
    options_ended_ = true;
    rest_ = optind;
    if (optind > before) return {Kind::kEndOfOptions, 0, "--", {}};
    return Next();
  }
  if (result == 1) return {Kind::kOperand, 0, optarg, {}};
  if (result == '?' || result == ':') return Problem(before, result);
  if (index >= 0 && WrittenName(argv_[before]) != long_options_[index].name) {
    return Problem(before, '?');
  }
  int id = result;
  if (index < 0) {
    for (const ProgramOption& o : options_) {
      if (o.short_name != 0 && o.short_name == result) id = o.id;
    }
  }
  return {Kind::kOption, id, optarg != nullptr ? optarg : "", {}};
}

ScannedArgument OptionScanner::Problem(int before, int result) const {
  const char* argument = before < argc_ ? argv_[before] : "";
  const auto error = [argument](std::string text) {
    return ScannedArgument{ScannedArgument::Kind::kError, 0, std::move(text), argument};
  };
  if (!IsLongOption(argument)) {
    const std::string shown = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argument;
    if (result == ':') return error("option '" + shown + "' needs a value");
    return error("unknown option '" + shown + "'");
  }
  const std::string name(WrittenName(argument));
  if (result == ':') return error("option '--" + name + "' needs a value");
  if (const ProgramOption* known = Named(name); known != nullptr && !known->takes_value) {
    return error("option '--" + name + "' takes no value");
  }
  // A name that begins an option's is an abbreviation: say how it is written.
  std::string meant;
  for (const ProgramOption& o : options_) {
    if (o.long_name != nullptr && !name.empty() &&
        std::string_view(o.long_name).starts_with(name)) {
      meant += std::string(meant.empty() ? "" : ", ") + "--" + o.long_name;
    }
  }
  std::string text = "unknown option '--" + name + "'";
  if (!meant.empty()) text += " (options are written in full: " + meant + ")";
  return error(text);
}

std::string UsageErrorText(std::string_view program, std::string_view what, std::string_view usage,
                           std::string_view help) {
  std::string text;
  text.append(program).append(": ").append(what).append("\n");
  text.append("Usage: ").append(usage).append("\n");
  text.append("Try '").append(help).append(" --help'.\n");
  return text;
}

}  // namespace dacfg
