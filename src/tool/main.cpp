// SPDX-License-Identifier: MIT
// dacfg-tool: shows, checks, exports, imports and sets the records of
// "DA.CFG" and "Node.cfg" from the command line, with the full-screen
// program's own record code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <sstream>

#include "base/printable.hpp"
#include "files/file_system.hpp"
#include "tool/config_document.hpp"
#include "tool/tool_commands.hpp"

#ifndef DACFG_VERSION
#define DACFG_VERSION "0"
#endif

namespace {

using namespace dacfg;
using namespace dacfg::tool;

std::vector<std::string> Names(const auto& names) { return {names.begin(), names.end()}; }

// Writes all of text; false on a write error.
bool WriteAll(std::FILE* stream, const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  return std::fflush(stream) == 0;
}

// Every message goes to standard error through here: a value, a key or a
// name from outside never reaches the terminal as a control sequence.
void Report(const std::string& text) { WriteAll(stderr, Printable(text, true)); }

// CLI11's answer to a parse error or a call for help: help on standard
// output as it stands (the tool's own text), errors on standard error
// through Report.
int Answer(const CLI::App& app, const CLI::Error& e) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = app.exit(e, out, err);
  WriteAll(stdout, out.str());
  Report(err.str());
  return status;
}

// Reads the document, at most one byte more than a document may hold, so
// that a larger input (or an endless one) is refused without being kept.
// False, with the reason in `problem`, when it cannot be read.
bool ReadInput(const std::string& name, std::string& text, std::string& problem) {
  const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (fd != STDIN_FILENO) ::close(fd);
    problem = "it is a directory";
    return false;
  }
  text.clear();
  char buffer[65536];
  bool ok = true;
  while (text.size() <= kMaxDocumentBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return ok;
}

// A CLI11 check that NAME is a node number.
std::string NodeNumberProblem(const std::string& name, const std::string& text) {
  if (const auto range = ParseNodeRange(text); range && range->first == range->last) return {};
  return text + " is not a node: " + name + " is a node 1 to 255";
}

int Run(int argc, char** argv) {
  CLI::App app{
      "Shows, checks, exports, imports and sets the site record (DA.CFG) and the node records "
      "(Node.cfg) of the dacfg door set-up, with the full-screen program's own rules.",
      "dacfg-tool"};
  app.set_version_flag("--version", std::string("dacfg-tool ") + DACFG_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done; 1 refused (a bad value or document, a fault found by check, a "
      "file held by a running dacfg or locked longer than --wait); 2 usage error; a file failure "
      "exits with its error's "
      "code, as dacfg does (e.g. 75 \"Path/File access error\", 61 \"Disk full\").");
  std::string directory;
  app.add_option("-C", directory, "Work on the files in DIR (default: the current directory)")
      ->type_name("DIR");
  int wait_seconds = 10;
  app.add_option("--wait", wait_seconds,
                 "Wait up to SECONDS for another program that writes the files (default 10); a "
                 "file held shared, as a running dacfg holds it, is refused within a second")
      ->type_name("SECONDS")
      ->check(CLI::Range(0, 86400));
  bool no_backup = false;
  app.add_flag("--no-backup", no_backup,
               "Keep no DA.CFG.bak or Node.cfg.bak of the files as they were before a write");

  CLI::App* show = app.add_subcommand(
      "show",
      "List the site record and every node record: each field's value and stored "
      "length, odd values flagged");
  CLI::App* check = app.add_subcommand(
      "check",
      "Exit 0 when dacfg opens and edits both files without a fatal error; otherwise list each "
      "fault (file, node, field, byte offset) and exit 1. Oddities are listed as warnings");
  CLI::App* export_cmd =
      app.add_subcommand("export", "Write both files as one JSON document on standard output");
  CLI::App* import_cmd = app.add_subcommand(
      "import",
      "Read a JSON document as export writes it, check all of it, then write the "
      "records whose bytes change");
  std::string import_file;
  import_cmd->add_option("FILE", import_file, "The document; - for standard input")->required();
  bool replace = false;
  import_cmd->add_flag("--replace", replace,
                       "Make the files exactly what the document says: nodes it does not list "
                       "become never written, and Node.cfg ends after the last node listed");

  CLI::App* set = app.add_subcommand("set", "Set one field by the screen's rules");
  set->require_subcommand(1);
  CLI::App* set_site = set->add_subcommand("site", "Set a field of the site record");
  std::string site_field;
  std::string site_value;
  set_site->add_option("FIELD", site_field, "The field")
      ->required()
      ->check(CLI::IsMember(Names(kSiteFieldNames)));
  set_site
      ->add_option("VALUE", site_value,
                   "The value: up to 40 characters; upload_toggle YES or NO in any case")
      ->required();
  CLI::App* set_node = set->add_subcommand("node", "Set a field of a node record");
  int set_node_number = 0;
  std::string node_field;
  std::string node_value;
  set_node->add_option("N", set_node_number, "The node, 1 to 255")
      ->required()
      ->check([](const std::string& text) { return NodeNumberProblem("N", text); }, "1 to 255");
  set_node->add_option("FIELD", node_field, "The field")
      ->required()
      ->check(CLI::IsMember(Names(kNodeFieldNames)));
  set_node
      ->add_option("VALUE", node_value,
                   "The value: up to 40 characters (the drop file is stored in capitals)")
      ->required();

  CLI::App* copy = app.add_subcommand("copy-node", "Copy one node's record to other nodes");
  int copy_from = 0;
  std::string copy_to;
  std::string drop_pattern;
  copy->add_option("FROM", copy_from, "The node copied, 1 to 255")
      ->required()
      ->check([](const std::string& text) { return NodeNumberProblem("FROM", text); }, "1 to 255");
  copy->add_option("TO", copy_to, "A node, or a range A-B")
      ->required()
      ->check(
          [](const std::string& text) {
            return ParseNodeRange(text) ? std::string()
                                        : text +
                                              " is neither a node nor a range: TO is a node 1 to "
                                              "255 or a range A-B with 1 <= A <= B <= 255";
          },
          "N or A-B");
  CLI::Option* drop_option =
      copy->add_option("--drop-file", drop_pattern,
                       "Each copy's drop file: PATTERN with {n} replaced by its node number "
                       "(the same as --set drop_file=PATTERN)")
          ->type_name("PATTERN");
  std::vector<std::string> set_patterns;
  copy->add_option("--set", set_patterns,
                   "Each copy's FIELD becomes PATTERN, with {n} its node number and {{ }} "
                   "braces; repeatable, one FIELD once")
      ->type_name("FIELD=PATTERN")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(
          [](const std::string& text) {
            const auto eq = text.find('=');
            if (eq != std::string::npos && NodeFieldNamed(text.substr(0, eq))) return std::string();
            std::string fields;
            for (const char* name : kNodeFieldNames)
              fields += std::string(fields.empty() ? "" : ", ") + name;
            return text + ": --set takes FIELD=PATTERN, FIELD one of " + fields;
          },
          "FIELD=PATTERN");

  CLI::App* schema = app.add_subcommand(
      "schema",
      "Write the JSON Schema (draft 2020-12) of the document export writes and import reads");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return Answer(app, e);
  } catch (const CLI::CallForAllHelp& e) {
    return Answer(app, e);
  } catch (const CLI::CallForVersion& e) {
    return Answer(app, e);
  } catch (const CLI::ParseError& e) {
    // A mistyped command is left over as an argument; CLI11 would only say
    // that a command is missing.
    if (std::vector<std::string> left = app.remaining(true);
        !left.empty() && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
      std::reverse(left.begin(), left.end());
      Answer(app, CLI::ExtrasError(left));
    } else {
      Answer(app, e);
    }
    return kStatusUsage;
  }

  if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    const ErrorCode code = FileErrorCode(FileOperation::kOpen, errno);
    Report("dacfg-tool: " + directory + ": " + ErrorMessage(static_cast<int>(code)) + "\n");
    return static_cast<int>(code);
  }

  Output output;
  int status = kStatusOk;
  RecordFiles files;
  files.SetLockPatience(wait_seconds * 1000, 1000);
  // The tool flushes each file once, when it is closed after its writes,
  // before it reports success.
  files.SyncEachWrite(false);
  if (!no_backup) files.KeepBackups();
  try {
    if (*show) {
      status = Show(files, output);
    } else if (*check) {
      status = Check(files, output);
    } else if (*export_cmd) {
      status = Export(files, output);
    } else if (*schema) {
      status = Schema(output);
    } else if (*import_cmd) {
      std::string text;
      std::string problem;
      if (!ReadInput(import_file, text, problem)) {
        Report("dacfg-tool: import: cannot read " + import_file + ": " + problem +
               "; nothing written\n");
        return kStatusRefused;
      }
      status = Import(files, text, output, replace ? ImportMode::kReplace : ImportMode::kMerge);
    } else if (*set_site) {
      status = SetSite(files, *SiteFieldNamed(site_field), site_value, output);
    } else if (*set_node) {
      status = SetNode(files, static_cast<std::int16_t>(set_node_number),
                       *NodeFieldNamed(node_field), node_value, output);
    } else if (*copy) {
      std::vector<FieldPattern> patterns;
      std::map<NodeField, int> given;
      if (drop_option->count() > 0) patterns.push_back({NodeField::kDropFile, drop_pattern});
      for (const std::string& item : set_patterns) {
        const auto eq = item.find('=');
        patterns.push_back({*NodeFieldNamed(item.substr(0, eq)), item.substr(eq + 1)});
      }
      for (const FieldPattern& p : patterns) {
        if (++given[p.field] > 1) {
          Report(std::string("dacfg-tool: copy-node: ") + NameOf(p.field) +
                 " is given twice (--drop-file is --set drop_file=)\n");
          return kStatusUsage;
        }
      }
      status = CopyNode(files, static_cast<std::int16_t>(copy_from), *ParseNodeRange(copy_to),
                        patterns, output);
    }
  } catch (const Refusal& refusal) {
    WriteAll(stdout, output.out);
    Report(output.err + "dacfg-tool: " + refusal.message + "\n");
    return kStatusRefused;
  } catch (const FileFailure& failure) {
    WriteAll(stdout, output.out);
    Report(output.err + "dacfg-tool: " + failure.file + ": " +
           ErrorMessage(static_cast<int>(failure.code)) + "\n");
    return static_cast<int>(failure.code);
  }
  if (!WriteAll(stdout, output.out)) {
    const ErrorCode code = FileErrorCode(FileOperation::kWrite, errno);
    Report("dacfg-tool: standard output: " + ErrorMessage(static_cast<int>(code)) + "\n");
    return static_cast<int>(code);
  }
  Report(output.err);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit is reported as "Disk full", not a kill.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Not a failure the tool knows (out of memory, say).
    Report(std::string("dacfg-tool: ") + e.what() + "\n");
    return 99;
  }
}
