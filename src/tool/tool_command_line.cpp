// SPDX-License-Identifier: MIT
#include "tool/tool_command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <sstream>

#include "tool/document_fields.hpp"

namespace dacfg::tool {

namespace {

std::vector<std::string> Names(const auto& names) { return {names.begin(), names.end()}; }

// A CLI11 check that NAME is a node number.
std::string NodeNumberProblem(const std::string& name, const std::string& text) {
  if (const auto range = ParseNodeRange(text); range && range->first == range->last) return {};
  return text + " is not a node: " + name + " is a node 1 to 255";
}

// The options and operands as CLI11 fills them in, before they are checked
// against each other.
struct Arguments {
  ToolRequest request;
  bool no_backup = false;
  bool replace = false;
  std::string site_field;
  std::string node_field;
  int node = 0;
  std::string to;
  std::string drop_pattern;
  CLI::Option* drop_option = nullptr;
  std::vector<std::string> set_patterns;
};

// The commands, each set when it is the one given.
struct Commands {
  CLI::App* show;
  CLI::App* check;
  CLI::App* export_command;
  CLI::App* import_command;
  CLI::App* set_site;
  CLI::App* set_node;
  CLI::App* copy;
  CLI::App* schema;
};

void AddToolOptions(CLI::App& app, Arguments& a, const std::string& version) {
  app.set_version_flag("--version", version);
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done; 1 refused (a bad value or document, a fault found by check, a "
      "file held by a running dacfg or locked longer than --wait); 2 usage error; a file failure "
      "exits with its error's "
      "code, as dacfg does (e.g. 75 \"Path/File access error\", 61 \"Disk full\").");
  app.add_option("-C", a.request.directory,
                 "Work on the files in DIR (default: the current directory)")
      ->type_name("DIR");
  app.add_option("--wait", a.request.wait_seconds,
                 "Wait up to SECONDS for another program that writes the files (default 10); a "
                 "file held shared, as a running dacfg holds it, is refused within a second")
      ->type_name("SECONDS")
      ->check(CLI::Range(0, 86400));
  app.add_flag("--no-backup", a.no_backup,
               "Keep no DA.CFG.bak or Node.cfg.bak of the files as they were before a write");
}

CLI::App* AddImport(CLI::App& app, Arguments& a) {
  CLI::App* import_command = app.add_subcommand(
      "import",
      "Read a JSON document as export writes it, check all of it, then write the "
      "records whose bytes change");
  import_command->add_option("FILE", a.request.import_file, "The document; - for standard input")
      ->required();
  import_command->add_flag("--replace", a.replace,
                           "Make the files exactly what the document says: nodes it does not "
                           "list become never written, and Node.cfg ends after the last node "
                           "listed");
  return import_command;
}

std::pair<CLI::App*, CLI::App*> AddSet(CLI::App& app, Arguments& a) {
  CLI::App* set = app.add_subcommand("set", "Set one field by the screen's rules");
  set->require_subcommand(1);
  CLI::App* set_site = set->add_subcommand("site", "Set a field of the site record");
  set_site->add_option("FIELD", a.site_field, "The field")
      ->required()
      ->check(CLI::IsMember(Names(kSiteFieldNames)));
  set_site
      ->add_option("VALUE", a.request.value,
                   "The value: up to 40 characters; upload_toggle YES or NO in any case")
      ->required();
  CLI::App* set_node = set->add_subcommand("node", "Set a field of a node record");
  set_node->add_option("N", a.node, "The node, 1 to 255")
      ->required()
      ->check([](const std::string& text) { return NodeNumberProblem("N", text); }, "1 to 255");
  set_node->add_option("FIELD", a.node_field, "The field")
      ->required()
      ->check(CLI::IsMember(Names(kNodeFieldNames)));
  set_node
      ->add_option("VALUE", a.request.value,
                   "The value: up to 40 characters (the drop file is stored in capitals)")
      ->required();
  return {set_site, set_node};
}

// A CLI11 check of copy-node's --set.
std::string SetPatternProblem(const std::string& text) {
  const auto eq = text.find('=');
  if (eq != std::string::npos && NodeFieldNamed(text.substr(0, eq))) return std::string();
  std::string fields;
  for (const char* name : kNodeFieldNames) fields += std::string(fields.empty() ? "" : ", ") + name;
  return text + ": --set takes FIELD=PATTERN, FIELD one of " + fields;
}

CLI::App* AddCopyNode(CLI::App& app, Arguments& a) {
  CLI::App* copy = app.add_subcommand("copy-node", "Copy one node's record to other nodes");
  copy->add_option("FROM", a.node, "The node copied, 1 to 255")
      ->required()
      ->check([](const std::string& text) { return NodeNumberProblem("FROM", text); }, "1 to 255");
  copy->add_option("TO", a.to, "A node, or a range A-B")
      ->required()
      ->check(
          [](const std::string& text) {
            return ParseNodeRange(text) ? std::string()
                                        : text +
                                              " is neither a node nor a range: TO is a node 1 to "
                                              "255 or a range A-B with 1 <= A <= B <= 255";
          },
          "N or A-B");
  a.drop_option =
      copy->add_option("--drop-file", a.drop_pattern,
                       "Each copy's drop file: PATTERN with {n} replaced by its node number "
                       "(the same as --set drop_file=PATTERN)")
          ->type_name("PATTERN");
  copy->add_option("--set", a.set_patterns,
                   "Each copy's FIELD becomes PATTERN, with {n} its node number and {{ }} "
                   "braces; repeatable, one FIELD once")
      ->type_name("FIELD=PATTERN")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(SetPatternProblem, "FIELD=PATTERN");
  return copy;
}

Commands AddCommands(CLI::App& app, Arguments& a) {
  Commands c{};
  c.show = app.add_subcommand(
      "show",
      "List the site record and every node record: each field's value and stored "
      "length, odd values flagged");
  c.check = app.add_subcommand(
      "check",
      "Exit 0 when dacfg opens and edits both files without a fatal error; otherwise list each "
      "fault (file, node, field, byte offset) and exit 1. Oddities are listed as warnings");
  c.export_command =
      app.add_subcommand("export", "Write both files as one JSON document on standard output");
  c.import_command = AddImport(app, a);
  std::tie(c.set_site, c.set_node) = AddSet(app, a);
  c.copy = AddCopyNode(app, a);
  c.schema = app.add_subcommand(
      "schema",
      "Write the JSON Schema (draft 2020-12) of the document export writes and import reads");
  return c;
}

// CLI11's answer to a parse error or a call for help: the help for standard
// output as it stands (the tool's own text), an error for standard error.
CommandLine Answer(const CLI::App& app, const CLI::Error& e) {
  std::ostringstream out;
  std::ostringstream err;
  CommandLine answer;
  answer.status = app.exit(e, out, err);
  answer.out = out.str();
  answer.err = err.str();
  return answer;
}

CommandLine ParseError(CLI::App& app, const CLI::ParseError& e) {
  CommandLine answer;
  // A mistyped command is left over as an argument; CLI11 would only say
  // that a command is missing.
  if (std::vector<std::string> left = app.remaining(true);
      !left.empty() && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
    std::reverse(left.begin(), left.end());
    answer = Answer(app, CLI::ExtrasError(left));
  } else {
    answer = Answer(app, e);
  }
  answer.status = kStatusUsage;
  return answer;
}

// The request of the command given, from what CLI11 filled in.
CommandLine Request(const Commands& c, Arguments& a) {
  ToolRequest& r = a.request;
  r.keep_backups = !a.no_backup;
  r.import_mode = a.replace ? ImportMode::kReplace : ImportMode::kMerge;
  r.node = static_cast<std::int16_t>(a.node);
  const std::pair<CLI::App*, Command> commands[] = {{c.show, Command::kShow},
                                                    {c.check, Command::kCheck},
                                                    {c.export_command, Command::kExport},
                                                    {c.import_command, Command::kImport},
                                                    {c.set_site, Command::kSetSite},
                                                    {c.set_node, Command::kSetNode},
                                                    {c.copy, Command::kCopyNode},
                                                    {c.schema, Command::kSchema}};
  for (const auto& [app, command] : commands) {
    if (*app) r.command = command;
  }
  if (r.command == Command::kSetSite) r.site_field = *SiteFieldNamed(a.site_field);
  if (r.command == Command::kSetNode) r.node_field = *NodeFieldNamed(a.node_field);
  if (r.command == Command::kCopyNode) {
    r.to = *ParseNodeRange(a.to);
    if (a.drop_option->count() > 0) r.patterns.push_back({NodeField::kDropFile, a.drop_pattern});
    for (const std::string& item : a.set_patterns) {
      const auto eq = item.find('=');
      r.patterns.push_back({*NodeFieldNamed(item.substr(0, eq)), item.substr(eq + 1)});
    }
    std::map<NodeField, int> given;
    for (const FieldPattern& p : r.patterns) {
      if (++given[p.field] > 1) {
        return {std::nullopt,
                kStatusUsage,
                {},
                std::string("dacfg-tool: copy-node: ") + NameOf(p.field) +
                    " is given twice (--drop-file is --set drop_file=)\n"};
      }
    }
  }
  return {r, kStatusOk, {}, {}};
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv, const std::string& version) {
  CLI::App app{
      "Shows, checks, exports, imports and sets the site record (DA.CFG) and the node records "
      "(Node.cfg) of the dacfg door set-up, with the full-screen program's own rules.",
      "dacfg-tool"};
  Arguments arguments;
  AddToolOptions(app, arguments, version);
  const Commands commands = AddCommands(app, arguments);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return Answer(app, e);
  } catch (const CLI::CallForAllHelp& e) {
    return Answer(app, e);
  } catch (const CLI::CallForVersion& e) {
    return Answer(app, e);
  } catch (const CLI::ParseError& e) {
    return ParseError(app, e);
  }
  return Request(commands, arguments);
}

}  // namespace dacfg::tool
