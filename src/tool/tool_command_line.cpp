// SPDX-License-Identifier: MIT
#include "tool/tool_command_line.hpp"

#include <map>
#include <variant>

#include "base/decimal_number.hpp"
#include "base/program_options.hpp"
#include "tool/document_fields.hpp"
#include "tool/tool_command_table.hpp"

namespace dacfg::tool {

namespace {

// A usage error of `command` (nullptr: of the tool as a whole).
CommandLine UsageError(const CommandDeclaration* command, const std::string& what) {
  // request is left empty, which is how CommandLine tells an answer from a run.
  CommandLine answer;
  answer.status = kStatusUsage;
  if (command == nullptr) {
    answer.err = UsageErrorText("dacfg-tool", what, ToolUsage(), "dacfg-tool");
  } else {
    // The command's name leads the message, as in "set site: VALUE is missing", and its own usage
    // replaces the tool's.
    answer.err = UsageErrorText("dacfg-tool", std::string(command->name) + ": " + what,
                                CommandUsage(*command), std::string("dacfg-tool ") + command->name);
  }
  return answer;
}

// A usage error of `set` or `get` before it is known which.
CommandLine GroupUsageError(const std::string& group, const std::string& what) {
  std::string usage;
  for (const char* record : {" site", " node"}) {
    // Seven blanks put the second usage under the first, past "Usage: ".
    if (!usage.empty()) usage += "\n       ";
    // The result of CommandNamed is used unchecked: group has to be "set" or "get", which both
    // have a site and a node entry in the table.
    usage += CommandUsage(*CommandNamed(group + record));
  }
  return {std::nullopt,
          kStatusUsage,
          {},
          UsageErrorText("dacfg-tool", group + ": " + what, usage, "dacfg-tool " + group)};
}

CommandLine Help(std::string text) {
  CommandLine answer;
  answer.out = std::move(text);
  return answer;
}

// A whole number in [least, most], written as digits only.
std::optional<int> NumberIn(std::string_view text, int least, int most) {
  const std::optional<long> n = DecimalNumber(text, most);
  // Text that is no number and a number below least come out alike, so callers need one test.
  if (!n || *n < least) return std::nullopt;
  return static_cast<int>(*n);
}

// The tool's options before the command; the index of the command, or the
// answer to give at once.
std::variant<int, CommandLine> ReadToolOptions(int argc, char** argv, const std::string& version,
                                               ToolRequest& r) {
  const std::vector<ProgramOption> options = ScannerOptions(ToolOptions());
  OptionScanner scanner(argc, argv, options, true);
  for (;;) {
    const ScannedArgument a = scanner.Next();
    switch (a.kind) {
      case ScannedArgument::Kind::kEnd:
        // This may equal argc when no command was given; ReadCommandLine tests for that before it
        // reads argv there.
        return scanner.next_index();
      case ScannedArgument::Kind::kError:
        return UsageError(nullptr, a.text);
      case ScannedArgument::Kind::kOperand:
      case ScannedArgument::Kind::kEndOfOptions:
        // Starts the next turn of the outer loop. The break for kOption leaves only this switch,
        // so the switch on a.id sees options alone.
        continue;
      case ScannedArgument::Kind::kOption:
        break;
    }
    switch (a.id) {
      case kDirectoryOption:
        r.directory = a.text;
        break;
      case kWaitOption:
        // The bounds are repeated in the message below and in the help of --wait in kOptions;
        // change all three together.
        if (const std::optional<int> seconds = NumberIn(a.text, 0, 86400)) {
          r.wait_seconds = *seconds;
        } else {
          return UsageError(nullptr,
                            "--wait '" + a.text + "': SECONDS is a whole number 0 to 86400");
        }
        break;
      case kNoBackupOption:
        r.keep_backups = false;
        break;
      case kHelpOption:
        // The answer is given at once: arguments after --help are not looked at, while a mistake
        // before it has already ended the scan.
        return Help(ToolHelp());
      case kVersionOption:
        return Help(version + "\n");
      default:
        break;
    }
  }
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string FieldNames(const auto& names) {
  std::string out;
  for (const char* name : names) out += std::string(out.empty() ? "" : ", ") + name;
  return out;
}

// Checks the operands of `c` into the request; the problem otherwise.
std::string TakeOperands(const CommandDeclaration& c, const std::vector<std::string>& operands,
                         ToolRequest& r) {
  // These lambdas, like TakeOperands itself, return the words of the problem, or an empty string
  // once the operand is stored in the request. `name` is the operand's name in the usage line, N
  // or FROM.
  const auto node = [&](const std::string& text, const char* name) -> std::string {
    if (const std::optional<int> n = NumberIn(text, kFirstNode, kLastNode)) {
      r.node = static_cast<std::int16_t>(*n);
      return {};
    }
    return Quoted(text) + " is not a node: " + name + " is a node 1 to 255";
  };
  const auto site_field = [&](const std::string& text) -> std::string {
    if (const auto f = SiteFieldNamed(text)) {
      r.site_field = *f;
      return {};
    }
    return "unknown field " + Quoted(text) + ": FIELD is one of " + FieldNames(kSiteFieldNames);
  };
  const auto node_field = [&](const std::string& text) -> std::string {
    if (const auto f = NodeFieldNamed(text)) {
      r.node_field = *f;
      return {};
    }
    return "unknown field " + Quoted(text) + ": FIELD is one of " + FieldNames(kNodeFieldNames);
  };
  // ReadCommand has checked the count against least and most, so the indexes used below exist.
  // Only show has an optional operand, hence its test for none.
  switch (c.command) {
    case Command::kShow:
      if (operands.empty()) return {};
      r.nodes = ParseNodeRange(operands[0]);
      // An empty r.nodes stands for every node when no operand was given, so a range that fails to
      // parse has to be refused here and not passed on.
      if (r.nodes) return {};
      return Quoted(operands[0]) + " is neither a node nor a range: a node 1 to 255, or A-B";
    case Command::kGetSite:
      return site_field(operands[0]);
    case Command::kGetNode:
      // The node is checked before the field, so with both wrong the message is about the leftmost
      // one.
      if (std::string p = node(operands[0], "N"); !p.empty()) return p;
      return node_field(operands[1]);
    case Command::kImport:
      r.import_file = operands[0];
      return {};
    case Command::kDoorPassword:
      r.password_file = operands[0];
      return {};
    case Command::kSetSite:
      r.value = operands[1];
      return site_field(operands[0]);
    case Command::kSetNode:
      r.value = operands[2];
      if (std::string p = node(operands[0], "N"); !p.empty()) return p;
      return node_field(operands[1]);
    case Command::kCopyNode:
      if (std::string p = node(operands[0], "FROM"); !p.empty()) return p;
      if (const auto to = ParseNodeRange(operands[1])) {
        r.to = *to;
        return {};
      }
      return Quoted(operands[1]) +
             " is neither a node nor a range: TO is a node 1 to 255 or a range A-B, A not above B";
    case Command::kCheck:
    case Command::kExport:
    case Command::kSchema:
      return {};
  }
  return {};
}

// copy-node's --set FIELD=PATTERN.
std::string TakeSetPattern(const std::string& text, ToolRequest& r) {
  // The first = divides the text, so a pattern may hold more of them: "drop_file=A=B" sets
  // drop_file to "A=B". A missing = and an unknown field get the same message, and an empty
  // pattern is accepted here.
  const auto eq = text.find('=');
  if (const auto field =
          eq == std::string::npos ? std::nullopt : NodeFieldNamed(text.substr(0, eq))) {
    r.patterns.push_back({*field, text.substr(eq + 1)});
    return {};
  }
  return "--set " + Quoted(text) + ": FIELD=PATTERN, FIELD one of " + FieldNames(kNodeFieldNames);
}

// A mistake about one of the tool's own options after the command.
std::string OptionProblem(const ScannedArgument& a) {
  for (const ToolOption o : ToolOptions()) {
    const ProgramOption& option = DeclarationOf(o).option;
    const std::string_view given = a.argument;
    // Cuts off a value given with =, so "--wait=5" is compared, and quoted in the message, as
    // "--wait".
    const std::string_view name = given.substr(0, given.find('='));
    // A short option matches by its second character alone, so "-Cdir" is recognised with its
    // value attached; the size test guards that index.
    const bool is_it =
        (option.short_name != 0 && given.size() >= 2 && given[0] == '-' &&
         given[1] == option.short_name) ||
        (option.long_name != nullptr && name == std::string("--") + option.long_name);
    // Help is left out because a command takes it too; a mistake in using it keeps the scanner's
    // own words.
    if (is_it && o != kHelpOption) {
      return "option " + Quoted(name) + " is the tool's: it goes before the command";
    }
  }
  return a.text;
}

CommandLine ReadCommand(const CommandDeclaration& c, int argc, char** argv, ToolRequest r) {
  r.command = c.command;
  // The scanner takes the arguments from the second on, as of a program.
  std::string program = std::string("dacfg-tool ") + c.name;
  // Builds an argv of the command's own, the joined name standing in the program's place. For "set
  // site upload_toggle YES" argc is 2 and the scanner is told 3 arguments; the closing nullptr is
  // not counted. `program` must outlive the scan, as args points into it.
  std::vector<char*> args = {program.data()};
  args.insert(args.end(), argv, argv + argc);
  args.push_back(nullptr);
  const std::vector<ProgramOption> options = ScannerOptions(c.options);
  OptionScanner scanner(argc + 1, args.data(), options, false);
  std::vector<std::string> operands;
  for (ScannedArgument a = scanner.Next(); a.kind != ScannedArgument::Kind::kEnd;
       a = scanner.Next()) {
    if (a.kind == ScannedArgument::Kind::kError) return UsageError(&c, OptionProblem(a));
    if (a.kind == ScannedArgument::Kind::kOperand) operands.push_back(a.text);
    if (a.kind != ScannedArgument::Kind::kOption) continue;
    switch (a.id) {
      case kHelpOption:
        // This comes before the operands are counted, so "get node --help" works with none given.
        return Help(CommandHelp(c));
      case kReplaceOption:
        r.import_mode = ImportMode::kReplace;
        break;
      case kAllowControlOption:
        r.control = ControlBytes::kAllowed;
        break;
      case kDropFileOption:
        // Stored as --set drop_file= would be, so both spellings meet in the check for duplicates
        // below. The text is not split at =, since the field is already known.
        r.patterns.push_back({NodeField::kDropFile, a.text});
        break;
      case kSetOption:
        if (const std::string p = TakeSetPattern(a.text, r); !p.empty()) return UsageError(&c, p);
        break;
      default:
        break;
    }
  }
  if (operands.size() < c.least) {
    // The number of operands read is the index of the first one missing: "set node 3" has one, so
    // operands[1] gives "FIELD is missing". A command must therefore describe at least `least`
    // operands in the table.
    return UsageError(&c, std::string(c.operands[operands.size()].first) + " is missing");
  }
  if (operands.size() > c.most) {
    return UsageError(&c, "unexpected argument " + Quoted(operands[c.most]));
  }
  if (const std::string p = TakeOperands(c, operands, r); !p.empty()) return UsageError(&c, p);
  std::map<NodeField, int> given;
  for (const FieldPattern& p : r.patterns) {
    // A new key starts at 0, so the second pattern for a field makes 2 and is refused, whichever
    // option brought it.
    if (++given[p.field] > 1) {
      return UsageError(
          &c, std::string(NameOf(p.field)) + " is given twice (--drop-file is --set drop_file=)");
    }
  }
  return CommandLine{std::move(r), kStatusOk, {}, {}};
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv, const std::string& version) {
  ToolRequest request;
  std::variant<int, CommandLine> at = ReadToolOptions(argc, argv, version, request);
  if (CommandLine* answer = std::get_if<CommandLine>(&at)) return std::move(*answer);
  int first = std::get<int>(at);
  if (first >= argc) return UsageError(nullptr, "a command is needed");
  std::string name = argv[first];
  if (name == "set" || name == "get") {
    const std::string group = name;
    // A missing word and an empty one are treated alike from here on.
    const std::string what = first + 1 < argc ? argv[first + 1] : "";
    // Help is matched by hand, since "set" or "get" alone is no entry in the command table and has
    // no scanner.
    if (what == "-h" || what == "--help") return Help(GroupHelp(group));
    if (what != "site" && what != "node") {
      return GroupUsageError(group, what.empty() ? "site or node is needed"
                                                 : Quoted(what) + " is neither site nor node");
    }
    // The two words make the name as the table spells it, "set site", and first moves on so that
    // ReadCommand receives only what follows both.
    name += " " + what;
    ++first;
  }
  const CommandDeclaration* command = CommandNamed(name);
  if (command == nullptr) return UsageError(nullptr, "unknown command " + Quoted(name));
  return ReadCommand(*command, argc - first - 1, argv + first + 1, std::move(request));
}

}  // namespace dacfg::tool
