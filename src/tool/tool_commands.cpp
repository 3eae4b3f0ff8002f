// SPDX-License-Identifier: MIT
#include "tool/tool_commands.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "base/cp437.hpp"
#include "base/decimal_number.hpp"
#include "tool/document_fields.hpp"
#include "tool/document_reader.hpp"
#include "tool/document_replace.hpp"
#include "tool/document_schema.hpp"
#include "tool/document_writer.hpp"
#include "tool/shared_drop_files.hpp"
#include "tool/tool_transaction.hpp"

namespace dacfg::tool {

namespace {

// The names of the control bytes 0 to 31; 127 is DEL.
constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Byte 0 is left out on purpose of the test: a NUL in the value is not reported here, although
// kControlNames has a name for it.
bool IsControlByte(std::uint8_t byte) { return (byte >= 1 && byte <= 31) || byte == 127; }

// The `index`th character (from 0) of well-formed UTF-8 text.
std::string_view CharacterAt(std::string_view utf8, std::size_t index) {
  // A byte of the form 10xxxxxx continues a character, so only the other bytes start one. The loop
  // runs one step past the last byte so that the end of the text closes the last character. For
  // "aéb" and index 1, `start` becomes 1 at the é, its second byte is skipped, and at i = 3 two
  // characters have been seen, which gives the two bytes from 1. An index past the last character
  // gives an empty view.
  std::size_t start = 0;
  std::size_t seen = 0;
  for (std::size_t i = 0; i <= utf8.size(); ++i) {
    if (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (seen == index + 1) return utf8.substr(start, i - start);
    start = i;
    ++seen;
  }
  return {};
}

// Why `value`, given as `utf8`, is not stored without --allow-control: its
// first control byte, with the character that gives it and where; empty
// when it holds none.
std::string ControlByteProblem(std::string_view utf8, const Text& value) {
  const auto at = std::ranges::find_if(
      value, [](char c) { return IsControlByte(static_cast<std::uint8_t>(c)); });
  if (at == value.end()) return {};
  // The position in `value` serves as the character index in `utf8`, which holds because code page
  // 437 stores one byte for each character. The byte offsets in `utf8` can be larger.
  const auto index = static_cast<std::size_t>(at - value.begin());
  const auto byte = static_cast<std::uint8_t>(*at);
  return "character " + std::to_string(index + 1) + ", \"" + std::string(CharacterAt(utf8, index)) +
         "\", is stored as byte " + std::to_string(byte) + " (" + ControlByteName(byte) +
         "), which the door takes for a control";
}

// A command-line value for a field: its code page 437 bytes when the
// screen's rule for the field takes them, and no control byte unless
// `control` allows them; otherwise the refusal, naming `what`, is in output
// and nothing is given.
std::optional<Text> CheckedArgument(std::string_view utf8, const std::string& what,
                                    const std::function<std::string(const Text&)>& problem_of,
                                    ControlBytes control, Output& output) {
  std::optional<Text> value = Cp437FromUtf8(utf8);
  // The field's rule runs only on a value that could be converted. Without one the problem text is
  // never empty, so the steps below do not reach into an empty `value`.
  std::string problem =
      value ? problem_of(*value) : Cp437Problem(utf8) + " is not in code page 437";
  std::string hint;
  // The control test comes last, so the hint about --allow-control appears only when the field's
  // own rule has already taken the value. A value refused for another reason gets no hint, since
  // the option would not help it.
  if (problem.empty() && control == ControlBytes::kRefused) {
    problem = ControlByteProblem(utf8, *value);
    hint = " (--allow-control stores it)";
  }
  if (problem.empty()) return value;
  Refuse(output, what + ": " + problem + "; nothing written" + hint);
  return std::nullopt;
}

// A warning for each set of nodes that share a drop file after `changes`,
// one of them a node whose drop file the changes give; empty when there is
// none. A value given on the command line is stored as asked, but the
// SysOp is told.
std::string SharedDropFileNote(const Snapshot& s, const Changes& changes) {
  std::vector<NodeConfig> after = s.nodes;
  for (const auto& [node, record] : changes.nodes) {
    // A change may be for a node past the end of the file. With 3 nodes and a change to node 7 the
    // vector grows to 7, and nodes 4 to 6 get default records. The growth must come before the
    // assignment, which indexes by node number less one.
    if (static_cast<std::size_t>(node) > after.size()) after.resize(static_cast<std::size_t>(node));
    after[static_cast<std::size_t>(node - 1)] = record;
  }
  std::string note;
  for (const std::vector<std::int16_t>& group : SharedDropFiles(after)) {
    // A group counts only when one of its nodes gets a different drop file from the one in the
    // snapshot. Nodes that shared a file before and are not touched, or are given the same name
    // again, cause no warning.
    const bool given = std::ranges::any_of(group, [&](std::int16_t node) {
      const auto change = changes.nodes.find(node);
      return change != changes.nodes.end() &&
             DropFileName(change->second) != DropFileName(s.Node(node));
    });
    if (!given) continue;
    std::string name;
    AppendGlyphs(name, *DropFileName(after[static_cast<std::size_t>(group.front() - 1)]));
    note += "dacfg-tool: warning: nodes " + NodeList(group) + " share the drop file " + name +
            ": one caller's data would reach another\n";
  }
  return note;
}

// The field is captured by value, so the returned function stays usable after this call. It has
// the form CheckedArgument expects for `problem_of`.
std::function<std::string(const Text&)> NodeRule(NodeField field) {
  return [field](const Text& value) { return NodeValueProblem(field, value); };
}

}  // namespace

std::string ByteCount(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

const char* ControlByteName(std::uint8_t byte) {
  // The mask keeps the index inside the 32 names whatever the byte is, but it also wraps: 65 would
  // give the name of byte 1. Pass only 0 to 31 or 127.
  return byte == 127 ? "DEL" : kControlNames[byte & 31];
}

std::optional<NodeRange> ParseNodeRange(std::string_view text) {
  const auto number = [](std::string_view part) -> std::optional<std::int16_t> {
    const std::optional<long> n = DecimalNumber(part, kLastNode);
    if (!n || *n < kFirstNode) return std::nullopt;
    return static_cast<std::int16_t>(*n);
  };
  const auto dash = text.find('-');
  const auto first = number(text.substr(0, dash));
  // Without a dash, substr(0, npos) above is the whole text and `last` repeats `first`, so "7"
  // becomes 7 to 7. "3-5" is split at the first dash, and "5-3" is refused below because its end
  // lies before its start.
  const auto last = dash == std::string_view::npos ? first : number(text.substr(dash + 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return NodeRange{*first, *last};
}

int Export(RecordFiles& files, Output& output) {
  const Snapshot s = ReadFiles(files);
  // The export gives back the files byte for byte, or is not written.
  for (const auto& [exists, tail, name, length, start] :
       {std::tuple{s.site_exists, &s.site_tail, &s.site_name, s.site_length,
                   SiteTailStart(s.site_length)},
        std::tuple{s.node_exists, &s.node_tail, &s.node_name, s.node_length, kNodeTailStart}}) {
    // An existing file with an empty optional for its tail is one whose extra bytes were too many
    // to keep. Stopping here is also what allows the tails to be dereferenced below.
    if (exists && !*tail) {
      throw Refusal("export: " + *name + " holds " + ByteCount(TailSize(length, start)) +
                    " past its records, more than the " + std::to_string(kMaxTailBytes) +
                    " an export carries; nothing written");
    }
  }
  DocumentFiles shapes;
  if (s.site_exists) shapes.site_file = FileShape{s.site_length, *s.site_tail};
  if (s.node_exists) shapes.node_file = FileShape{s.node_length, *s.node_tail};
  std::vector<NodeEntry> nodes;
  nodes.reserve(s.nodes.size());
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    // All-zero records are left out but the others keep their numbers: if node 2 of 3 is all zero,
    // the entries are 1 and 3. The entries point into `s.nodes`, so the snapshot must stay alive
    // and unchanged until AppendDocument returns.
    if (!AllZero(s.nodes[i])) nodes.push_back({static_cast<std::int16_t>(i + 1), &s.nodes[i]});
  }
  // This is an estimate that saves reallocations. A longer document still comes out whole.
  output.out.reserve(output.out.size() + 700 * nodes.size() + 400);
  AppendDocument(output.out, s.SiteHoldsRecord() ? &s.site : nullptr, nodes, &shapes);
  return kStatusOk;
}

int Schema(Output& output) {
  output.out += kDocumentSchema;
  return kStatusOk;
}

// The document is parsed and checked as a whole before WriteChanges is called, so a refusal here
// leaves both files as they were. The function handed to WriteChanges only turns a snapshot into a
// set of changes and writes nothing itself.
int Import(RecordFiles& files, std::string_view json, Output& output, ImportMode mode,
           std::string_view source) {
  Document doc;
  try {
    doc = ParseDocument(json);
  } catch (const DocumentError& e) {
    // FILE:LINE:COLUMN: message, as compilers say it, for an editor to go to.
    Refuse(output,
           std::string(source) + (e.place.line > 0 ? ":" : ": ") + e.what() + "; nothing written");
    return kStatusRefused;
  }
  const bool replace = mode == ImportMode::kReplace;
  // In a replace, a missing part would mean removal: without this test a document that gives only
  // "nodes" would drop the site record. A merge leaves alone what is missing, so it needs neither
  // key.
  if (replace && (!doc.gives_site || !doc.gives_nodes)) {
    Refuse(output, std::string(source) +
                       ": import --replace needs \"site\" (an object, or null for no site "
                       "record) and \"nodes\" (a list, empty for none); nothing written");
    return kStatusRefused;
  }
  if (replace) {
    // Only a replace uses the file shapes of the document, so a merge does not check them.
    if (const std::string problem = ShapeProblem(doc); !problem.empty()) {
      Refuse(output, std::string(source) + ": import --replace: " + problem + "; nothing written");
      return kStatusRefused;
    }
  }
  return WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        // A replace starts every record from never-set fields, so what the
        // document leaves out is not set.
        if (doc.site) {
          SiteRecord record = replace ? SiteRecord{} : SiteBase(s);
          ApplyValues(record, *doc.site);
          changes.site = record;
        } else if (replace) {
          changes.no_site_record = true;
        }
        std::int16_t last = 0;
        for (const NodeValues& node : doc.nodes) {
          // In a merge the record starts as the one in the snapshot, so fields the document does
          // not name keep their bytes.
          NodeConfig record = replace ? NodeConfig{} : s.Node(node.node);
          ApplyValues(record, node);
          // A node with no fields is no record: Node.cfg ends after the last
          // node that holds one.
          if (!AllZero(record)) last = std::max(last, node.node);
          // The entry is made even for an all-zero record, so a node listed without fields is
          // cleared in a replace. It just does not count towards `last`: nodes 1, 2 and an empty 5
          // give `last` 2.
          changes.nodes[node.node] = record;
        }
        if (replace) {
          // Nodes the document does not list become never written.
          const auto present = static_cast<std::int16_t>(s.nodes.size());
          if (doc.gives_site_file) {
            // An export says what the files are, to the byte.
            changes.shapes_given = true;
            changes.site_file = doc.site_file;
            changes.node_file = doc.node_file;
            // try_emplace leaves the entries made from the document alone and adds a default
            // record for each other node in the file. With 5 nodes present and 2 and 4 listed, it
            // adds 1, 3 and 5.
            for (std::int16_t n = 1; n <= present; ++n) changes.nodes.try_emplace(n);
          } else {
            // Nodes after `last` need no entry, because `last_node` says where the records end.
            // With 10 nodes present and `last` 4, only the unlisted ones among 1 to 4 are added.
            for (std::int16_t n = 1; n <= std::min(last, present); ++n) {
              changes.nodes.try_emplace(n);
            }
            changes.last_node = last;
          }
        }
        return changes;
      },
      output);
}

int SetSite(RecordFiles& files, SiteField field, std::string_view utf8_value, Output& output,
            ControlBytes control) {
  const std::optional<Text> value = CheckedArgument(
      utf8_value, std::string("site ") + NameOf(field),
      [field](const Text& v) -> std::string {
        // The screen's toggle only switches between YES and NO.
        if (field == SiteField::kUploadToggle && v.empty()) return "the upload toggle is YES or NO";
        return SiteValueProblem(field, v);
      },
      control, output);
  if (!value) return kStatusRefused;
  return WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        // The whole record is the base and one field is changed in it, so the other fields stay as
        // they were. `changes.site` must be filled before the next line dereferences it.
        changes.site = SiteBase(s);
        ApplyValue(*changes.site, field, FieldValue{FieldValue::Form::kValue, *value, 0});
        return changes;
      },
      output);
}

int SetNode(RecordFiles& files, std::int16_t node, NodeField field, std::string_view utf8_value,
            Output& output, ControlBytes control) {
  const std::optional<Text> value =
      CheckedArgument(utf8_value, "node " + std::to_string(node) + " " + NameOf(field),
                      NodeRule(field), control, output);
  if (!value) return kStatusRefused;
  // The note is worked out inside the function below, from the same snapshot as the change, and
  // shown only once the write has succeeded. A refused write therefore brings no warning about a
  // state that never came to be.
  std::string note;
  const int status = WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        NodeConfig record = s.Node(node);
        SetNodeField(record, field, *value);
        changes.nodes[node] = record;
        note = SharedDropFileNote(s, changes);
        return changes;
      },
      output);
  if (status == kStatusOk) output.err += note;
  return status;
}

namespace {

// One of the two says how it went: an empty pattern expands to a text that is present but empty,
// with no problem.
struct Expansion {
  std::optional<std::string> text;
  std::string problem;  // when there is no text
};

// One pass from left to right, and what has been put out is not read again. With n = 7, "{{{n}}}"
// gives "{", then "7", then "}", so "{7}", while "{{n}}" gives the plain text "{n}".
Expansion Expand(std::string_view pattern, int n) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::string_view rest = pattern.substr(i);
    if (rest.starts_with("{n}")) {
      out += std::to_string(n);
      i += 2;
    } else if (rest.starts_with("{{") || rest.starts_with("}}")) {
      out += rest[0];
      ++i;
    } else if (rest[0] == '{' || rest[0] == '}') {
      return {std::nullopt, "a brace at character " + std::to_string(i + 1) +
                                " of the pattern: a pattern takes {n} for the node number and "
                                "{{ and }} for braces"};
    } else {
      out += rest[0];
    }
  }
  return {std::move(out), {}};
}

}  // namespace

// Any number would do, since whether a brace is out of place depends on the pattern alone.
std::string PatternProblem(std::string_view pattern) { return Expand(pattern, 0).problem; }

std::optional<std::string> ExpandPattern(std::string_view pattern, int n) {
  return Expand(pattern, n).text;
}

int CopyNode(RecordFiles& files, std::int16_t from, NodeRange to,
             const std::vector<FieldPattern>& patterns, Output& output, ControlBytes control) {
  // The checked values of each copy, in the order of the patterns. All of them are worked out
  // before WriteChanges, so one bad value for one node stops the whole copy.
  std::map<std::int16_t, std::vector<std::pair<NodeField, Text>>> values;
  bool drop_file_given = false;
  for (const FieldPattern& p : patterns) {
    const std::string name = NameOf(p.field);
    if (const std::string problem = PatternProblem(p.pattern); !problem.empty()) {
      Refuse(output, "copy-node: " + name + ": " + problem + "; nothing written");
      return kStatusRefused;
    }
    // {n} in the pattern gives each copy a drop file of its own.
    if (p.field == NodeField::kDropFile && to.last > to.first && !p.pattern.empty() &&
        *ExpandPattern(p.pattern, 1) == *ExpandPattern(p.pattern, 2)) {
      // The pattern is expanded for 1 and for 2, and equal results mean that the number plays no
      // part. "DOOR{{n}}" is caught too, as it gives "DOOR{n}" both times. An empty pattern
      // passes, and so does any pattern for a single copy.
      Refuse(output, "copy-node: the drop_file pattern has no {n}: nodes " +
                         std::to_string(to.first) + "-" + std::to_string(to.last) +
                         " would share one drop file; nothing written");
      return kStatusRefused;
    }
    // An empty pattern counts as given too, so the copies then do not keep their own drop files.
    drop_file_given = drop_file_given || p.field == NodeField::kDropFile;
    // Each node's text is checked by itself, because it changes with the number: "{n}" is one
    // character for node 9 and two for node 10.
    for (int n = to.first; n <= to.last; ++n) {
      const std::optional<Text> value =
          CheckedArgument(*ExpandPattern(p.pattern, n), "node " + std::to_string(n) + " " + name,
                          NodeRule(p.field), control, output);
      if (!value) return kStatusRefused;
      values[static_cast<std::int16_t>(n)].emplace_back(p.field, *value);
    }
  }
  std::string note;
  const int status = WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        // Source and targets are read from the snapshot, not from the changes, so `from` may lie
        // inside `to` and the order of the copies does not matter.
        const NodeConfig source = s.Node(from);
        for (int n = to.first; n <= to.last; ++n) {
          const auto node = static_cast<std::int16_t>(n);
          NodeConfig record = source;
          // Each copy keeps its own drop file, unless a pattern gives one.
          if (!drop_file_given) {
            // The whole field is copied as bytes, not as text, so a drop file that was never set
            // stays never set.
            std::ranges::copy(s.Node(node).Field(NodeField::kDropFile),
                              record.Field(NodeField::kDropFile).begin());
          }
          // Patterns go on after the source record, or the copy would overwrite them. A field with
          // two patterns gets the later one last. For a node without patterns, values[node] is an
          // empty list.
          for (const auto& [field, value] : values[node]) SetNodeField(record, field, value);
          changes.nodes[node] = record;
        }
        note = SharedDropFileNote(s, changes);
        return changes;
      },
      output);
  if (status == kStatusOk) output.err += note;
  return status;
}

}  // namespace dacfg::tool
