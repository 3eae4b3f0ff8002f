// SPDX-License-Identifier: MIT
#include "tool/tool_command_table.hpp"

#include <algorithm>

#include "tool/document_fields.hpp"

namespace dacfg::tool {

namespace {

// Holds the options and commands as tables, and derives from them both what the scanner accepts
// and what the helps say. ScannerOptions turns a list of option ids into the parser's
// declarations, while ToolHelp, CommandHelp and GroupHelp build their pages from the same entries.
// Wrapped text goes through AppendWrapped: lists of options, arguments and commands by way of
// AppendTerms, usage lines by way of Usage. The tables are const, so the references and pointers
// that DeclarationOf and CommandNamed hand out stay good while the program runs.
constexpr std::size_t kWidth = 80;

// Entries are found by id, so their order here does not matter, but each ToolOption needs one. The
// boolean in the option and the value's name go together: true with a name, false with nullptr.
const OptionDeclaration kOptions[] = {
    {{nullptr, 'C', true, kDirectoryOption},
     "DIR",
     "work on the files in DIR instead of the current directory; a relative FILE of import "
     "is read there too"},
    {{"wait", 0, true, kWaitOption},
     "SECONDS",
     "wait up to SECONDS, 0 to 86400 (default 10), for another program that writes the "
     "files; a file held shared, as a running dacfg holds it, is refused within a second"},
    {{"no-backup", 0, false, kNoBackupOption},
     nullptr,
     "keep no DA.CFG.bak or Node.cfg.bak of the files as they were before a write"},
    {{"help", 'h', false, kHelpOption}, nullptr, "show this help and exit"},
    {{"version", 0, false, kVersionOption}, nullptr, "show the version and exit"},
    {{"replace", 0, false, kReplaceOption},
     nullptr,
     "make the files exactly what the document says, so that an export comes back byte for "
     "byte: nodes it does not list become never written"},
    {{"drop-file", 0, true, kDropFileOption},
     "PATTERN",
     "give each copy the drop file PATTERN, {n} its node number (the same as --set "
     "drop_file=PATTERN); without it each copy keeps its own drop file"},
    {{"set", 0, true, kSetOption},
     "FIELD=PATTERN",
     "each copy's FIELD becomes PATTERN, {n} its node number, {{ and }} braces; the pattern is "
     "all that follows the first =, colons and = included. Repeat --set for each field to set, "
     "each field once"},
    {{"allow-control", 0, false, kAllowControlOption},
     nullptr,
     "store a character that is a control byte (1 to 31, 127) in the door's files; such a "
     "value is refused without it"},
};

// The order here is the order in the tool's help. As kHelpOption is in this list, ToolHelp asks
// AppendOptions for no extra help line.
constexpr ToolOption kToolOptions[] = {kDirectoryOption, kWaitOption, kNoBackupOption, kHelpOption,
                                       kVersionOption};

// `last` goes before the final name in place of the comma: a, b and c with " or " give "a, b or
// c". A single name gets no separator.
std::string Join(const auto& names, const char* last) {
  std::string out;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (i > 0) out += i + 1 == std::size(names) ? last : ", ";
    out += names[i];
  }
  return out;
}

// The fields' names as the helps list them.
const std::string kSiteFields = Join(kSiteFieldNames, " or ");
// The command table keeps c_str() pointers into both strings, so they must stay as they are for as
// long as the table is read.
const std::string kNodeFields = Join(kNodeFieldNames, " or ");

// Every command, in the order of the help. (The names above are made
// before it: one file is initialised in order.)
const std::vector<CommandDeclaration> kCommands = {
    {Command::kShow,
     "show",
     "[N | A-B]",
     "list every field, odd values flagged",
     "Lists the site record and every node record present: each field's text and stored "
     "length, odd values flagged, a field never set as \"not set\". With N or A-B it lists "
     "those node records alone.",
     {{"N, A-B", "a node 1 to 255, or the nodes A to B"}},
     {},
     0,
     1},
    {Command::kCheck,
     "check",
     "",
     "list each fault and oddity; exit 1 on a fault",
     "Exits 0 when dacfg opens and edits both files without a fatal error; otherwise lists "
     "each fault (file, node, field, byte offset) and exits 1. Oddities dacfg tolerates, "
     "and nodes that share a drop file, are listed as warnings and keep status 0. A "
     "directory with neither file is refused: it is not the door's.",
     {},
     {},
     0,
     0},
    {Command::kGetSite,
     "get site",
     "FIELD",
     "print one field's text, for a shell's $(...)",
     "Prints the field's text as show gives it, and a newline; nothing for a field never "
     "set (DA.CFG holding no record).",
     {{"FIELD", kSiteFields.c_str()}},
     {},
     1,
     1},
    {Command::kGetNode,
     "get node",
     "N FIELD",
     "",
     "Prints the field's text as show gives it, and a newline; nothing for a field never "
     "set (a node past the end of Node.cfg, or one never written).",
     {{"N", "the node, 1 to 255"}, {"FIELD", kNodeFields.c_str()}},
     {},
     2,
     2},
    {Command::kExport,
     "export",
     "",
     "write both files as one JSON document",
     "Writes both files as one JSON document on standard output: import reads it back to "
     "the same bytes.",
     {},
     {},
     0,
     0},
    {Command::kImport,
     "import",
     "[--replace] FILE",
     "write what a document changes, if all of it is sound",
     "Reads a JSON document as export writes it, checks all of it, then writes the records "
     "whose bytes change; a document with any fault is refused with nothing written, the "
     "message naming FILE:LINE:COLUMN, the node and the field.",
     {{"FILE", "the document; - for standard input"}},
     {kReplaceOption},
     1,
     1},
    {Command::kSetSite,
     "set site",
     "FIELD VALUE [--allow-control]",
     "set one field by the screen's rules",
     "Sets one field of the site record by the Site Info screen's rules. A value that "
     "begins with - follows --.",
     {{"FIELD", kSiteFields.c_str()},
      {"VALUE", "up to 40 characters; upload_toggle YES or NO in any case"}},
     {kAllowControlOption},
     2,
     2},
    {Command::kSetNode,
     "set node",
     "N FIELD VALUE [--allow-control]",
     "",
     "Sets one field of a node record by the Node Setup screen's rules: the drop file in "
     "capitals, a text blank-filled to 40 bytes, its length word the value's length. A "
     "value that begins with - follows --.",
     {{"N", "the node, 1 to 255"},
      {"FIELD", kNodeFields.c_str()},
      {"VALUE", "up to 40 characters"}},
     {kAllowControlOption},
     3,
     3},
    {Command::kCopyNode,
     "copy-node",
     "FROM TO [--drop-file PATTERN] [--set FIELD=PATTERN]... [--allow-control]",
     "copy a node's record; each copy keeps its drop file",
     "Copies node FROM's record to the nodes TO, but for the drop file: each copy keeps its "
     "own, so that no two nodes share one, unless --drop-file (or --set drop_file=) gives "
     "one. A drop file pattern without {n} is refused for more than one copy.",
     {{"FROM", "the node copied, 1 to 255"}, {"TO", "a node, or the nodes A-B"}},
     {kDropFileOption, kSetOption, kAllowControlOption},
     2,
     2},
    {Command::kSchema,
     "schema",
     "",
     "write the JSON Schema of the document",
     "Writes the JSON Schema (draft 2020-12) of the document export writes and import reads "
     "on standard output.",
     {},
     {},
     0,
     0},
    {Command::kDoorPassword,
     "door-password",
     "FILE",
     "write the hash of a new door password for dacfg --door --password-file",
     "Asks for the new door password twice, with no echo, where standard input is a "
     "terminal, or reads it as one line of standard input; printable ASCII only. Writes its "
     "yescrypt hash to FILE, mode 0600, replacing FILE whole; the password is never stored "
     "or shown.",
     {{"FILE", "the password file the door will read"}},
     {},
     1,
     1},
};

const std::vector<CommandDeclaration>& Declarations() { return kCommands; }

// Appends `text`, wrapped at the screen's width, each line starting at
// column `indent` (the first at `first`, where the caller has written up
// to).
void AppendWrapped(std::string& out, std::string_view text, std::size_t indent, std::size_t first) {
  // The column is tracked apart from `out`, which may already hold earlier lines; a wrong `first`
  // would shift the point where the first line breaks.
  std::size_t column = first;
  bool line_has_word = false;
  while (!text.empty()) {
    // Without a further blank find gives npos, which min turns into the rest of the text.
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    // Takes the blank along with the word, and min keeps the last word, which has none after it,
    // from removing more than is left.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Two blanks in a row give an empty word; skipping it makes them count as one.
    if (word.empty()) continue;
    // The 1 is the blank before the word, so a line may fill all 80 columns. A line with no word
    // yet is never broken, so a word too long for the width is written whole instead of looping or
    // leaving an empty line.
    if (line_has_word && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      line_has_word = false;
    }
    if (line_has_word) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_has_word = true;
  }
  // The newline is written even for empty text; Usage takes it off again.
  out += '\n';
}

// A list of terms and their words in two columns.
void AppendTerms(std::string& out, const std::vector<std::pair<std::string, std::string>>& terms) {
  std::size_t width = 0;
  for (const auto& [term, words] : terms) width = std::max(width, term.size());
  // The cap keeps one long term from pushing every description to the right: descriptions start at
  // column 28 at most.
  width = std::min<std::size_t>(width, 24);
  for (const auto& [term, words] : terms) {
    out += "  " + term;
    // A term without words gets a line to itself, as "get node" and "set node" do in the tool's
    // list, where their summaries are empty.
    if (words.empty()) {
      out += '\n';
      continue;
    }
    std::size_t column = 2 + term.size();
    // A term wider than the capped column keeps its own line, and its words start on the next one
    // at the common column.
    if (term.size() > width) {
      out += '\n';
      column = 0;
    }
    // Pads from the current column to the words' column. With the widest term 14 long, words start
    // at column 18, so "-C DIR", which ends at column 8, gets 10 blanks.
    out.append(4 + width - column, ' ');
    AppendWrapped(out, words, 4 + width, 4 + width);
  }
}

std::string OptionTerm(const OptionDeclaration& d) {
  std::string term;
  if (d.option.short_name != 0) term = std::string("-") + d.option.short_name;
  if (d.option.long_name != nullptr) {
    // The comma is needed only after a short name: "-h, --help", but "--version" alone.
    term += (term.empty() ? "--" : ", --") + std::string(d.option.long_name);
  }
  if (d.value != nullptr) term += std::string(" ") + d.value;
  return term;
}

void AppendOptions(std::string& out, std::span<const ToolOption> options, bool with_help) {
  std::vector<std::pair<std::string, std::string>> terms;
  for (const ToolOption o : options) {
    terms.emplace_back(OptionTerm(DeclarationOf(o)), DeclarationOf(o).help);
  }
  // Commands do not list -h in their own options, though ScannerOptions accepts it for them, so
  // the line is added here.
  if (with_help) terms.emplace_back("-h, --help", "show this help and exit");
  out += "Options:\n";
  AppendTerms(out, terms);
}

// A usage line wrapped to follow "Usage: dacfg-tool ", an option in
// brackets never broken.
std::string Usage(std::string_view words) {
  std::string joined(words);
  // Blanks inside brackets are swapped for a control character that AppendWrapped does not split
  // at. It is one character wide like the blank, so the column count stays right, and the text
  // given must not contain it already.
  int depth = 0;
  for (char& c : joined) {
    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    if (c == ' ' && depth > 0) c = '\x1F';
  }
  std::string out;
  // The first word starts at column 7, after "Usage: ", and later lines at 18, after "dacfg-tool
  // ". In copy-node's usage the line reaches column 67 after "[--drop-file PATTERN]"; the 24
  // characters of "[--set FIELD=PATTERN]..." no longer fit, so they move whole to the next line.
  AppendWrapped(out, joined, 18, 7);
  // Drops the newline that AppendWrapped ends with, so that callers can place the usage inside a
  // longer text.
  out.pop_back();
  std::ranges::replace(out, '\x1F', ' ');
  return out;
}

}  // namespace

std::span<const ToolOption> ToolOptions() { return kToolOptions; }

const OptionDeclaration& DeclarationOf(ToolOption option) {
  // The result is dereferenced without a test for the end, so an option added to the enum needs
  // its entry in kOptions first.
  return *std::ranges::find_if(
      kOptions, [option](const OptionDeclaration& d) { return d.option.id == option; });
}

const std::vector<CommandDeclaration>& Commands() { return Declarations(); }

const CommandDeclaration* CommandNamed(std::string_view name) {
  // The comparison is exact and takes the two-word names as one string with a single blank, which
  // is how ReadCommandLine joins them.
  for (const CommandDeclaration& c : Declarations()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::vector<ProgramOption> ScannerOptions(std::span<const ToolOption> options) {
  std::vector<ProgramOption> out;
  for (const ToolOption o : options) out.push_back(DeclarationOf(o).option);
  // The tool's list already has help and the commands' lists do not; the test keeps it from being
  // declared twice.
  if (std::ranges::find(options, kHelpOption) == options.end()) {
    out.push_back(DeclarationOf(kHelpOption).option);
  }
  return out;
}

std::string ToolUsage() {
  return Usage("dacfg-tool [-C DIR] [--wait SECONDS] [--no-backup] COMMAND [ARGUMENTS]");
}

std::string CommandUsage(const CommandDeclaration& command) {
  std::string words = std::string("dacfg-tool [OPTIONS] ") + command.name;
  // Commands without arguments, such as check, would otherwise end in a stray blank.
  if (*command.arguments != '\0') words += std::string(" ") + command.arguments;
  return Usage(words);
}

std::string ToolHelp() {
  // The further usage lines carry seven blanks to stand under the first.
  std::string out = "Usage: " + ToolUsage() + "\n       dacfg-tool [COMMAND] -h | --help\n" +
                    "       dacfg-tool --version\n\n";
  AppendWrapped(out,
                "Shows, checks, exports, imports and sets the site record (DA.CFG) and the node "
                "records (Node.cfg) of the Dial-Atlas door, by the rules of dacfg's screens.",
                0, 0);
  out += "\nCommands:\n";
  std::vector<std::pair<std::string, std::string>> terms;
  for (const CommandDeclaration& c : Declarations()) {
    std::string term = c.name;
    // The list shows the arguments as in the usage line, except for the cases below, which shorten
    // the term to keep the column narrow.
    if (*c.arguments != '\0') term += std::string(" ") + c.arguments;
    // copy-node's options are its own help's.
    if (c.command == Command::kCopyNode) term = "copy-node FROM TO";
    if (c.command == Command::kSetSite || c.command == Command::kSetNode) {
      // Cuts the optional flag, leaving "set site FIELD VALUE". Should the text not be found, find
      // gives npos and the whole term stays.
      term = term.substr(0, term.find(" [--allow-control]"));
    }
    terms.emplace_back(term, c.summary);
  }
  AppendTerms(out, terms);
  out += '\n';
  AppendOptions(out, kToolOptions, false);
  out += "\n";
  AppendWrapped(out,
                "Exit status: 0 done (check: no fault found); 1 refused or failed, the message "
                "on standard error; 2 a usage error.",
                0, 0);
  out += "See 'dacfg-tool COMMAND --help' and dacfg-tool(1).\n";
  return out;
}

std::string CommandHelp(const CommandDeclaration& command) {
  std::string out = "Usage: " + CommandUsage(command) + "\n\n";
  AppendWrapped(out, command.about, 0, 0);
  if (!command.operands.empty()) {
    out += "\nArguments:\n";
    std::vector<std::pair<std::string, std::string>> terms;
    terms.reserve(command.operands.size());
    // The pair's C strings are copied into std::string here, as AppendTerms measures and joins
    // strings.
    for (const auto& [name, words] : command.operands) terms.emplace_back(name, words);
    AppendTerms(out, terms);
  }
  out += '\n';
  // The heading appears even for a command with no options of its own, since -h, --help is always
  // added.
  AppendOptions(out, command.options, true);
  return out;
}

std::string GroupHelp(std::string_view group) {
  std::string out;
  for (const CommandDeclaration& c : Declarations()) {
    // The blank after the group makes the match end at a whole word, so "set" selects "set site"
    // and "set node" and no name that merely begins with those letters.
    if (!std::string_view(c.name).starts_with(std::string(group) + " ")) continue;
    // `out` is empty only before the first match, which therefore gets "Usage: "; later ones get
    // blanks of the same width.
    out += (out.empty() ? "Usage: " : "       ") + CommandUsage(c) + "\n";
  }
  out += "\nSee 'dacfg-tool " + std::string(group) + " site --help' and 'dacfg-tool " +
         std::string(group) + " node --help'.\n";
  return out;
}

}  // namespace dacfg::tool
