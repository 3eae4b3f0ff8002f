// SPDX-License-Identifier: MIT
// The listings of the two files: `show`, every field with its flags,
// `check`, one line per finding, and `get`, one field's text.
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "files/counted_field.hpp"
#include "records/config_check.hpp"
#include "tool/document_fields.hpp"
#include "tool/shared_drop_files.hpp"
#include "tool/tool_commands.hpp"
#include "tool/tool_transaction.hpp"

namespace dacfg::tool {

namespace {

// The quotes show where the text ends, so blanks at its end can be seen. Quotes inside the text
// are not escaped: this is for reading, not for parsing.
void AppendQuoted(std::string& out, const Text& t) {
  out += '"';
  AppendGlyphs(out, t);
  out += '"';
}

std::string FieldName(const Finding& f) {
  // A negative field marks a finding about the file or the record as a whole. Otherwise
  // `node_file` decides which of the two enums the number belongs to.
  if (f.field < 0) return {};
  return f.node_file ? NameOf(static_cast<NodeField>(f.field))
                     : NameOf(static_cast<SiteField>(f.field));
}

// The words of a finding, without where it is.
std::string Describe(const Finding& f) {
  // What `f.value` holds depends on the kind: a length word, a file length or a byte of the text.
  // It is turned into text once here for the cases that use it.
  const std::string value = std::to_string(f.value);
  const std::string quoted_error = std::string("\"") + ErrorMessageOf(f.code) + "\"";
  switch (f.kind) {
    case FindingKind::kNegativeLength:
      return "length word " + value + " is negative: dacfg ends with " + quoted_error +
             (f.node_file ? " when the field is opened for editing" : " at start-up");
    case FindingKind::kFileTooLarge:
      // From kBeyondLong on the number is not an exact length to print, so words stand in its
      // place.
      return "file length " + (f.value >= kBeyondLong ? "beyond 2147483647" : value) +
             " is too large to count its records: dacfg ends with " + quoted_error + " at start-up";
    case FindingKind::kLengthBeyondWidth:
      return "length word " + value + " is beyond the field's width (the whole field is used)";
    case FindingKind::kNulInText:
      return "NUL byte in the text";
    case FindingKind::kControlByte:
      return "control byte " + value + " (" + ControlByteName(static_cast<std::uint8_t>(f.value)) +
             ") in the text: the screen shows its glyph, the door gets the byte";
    case FindingKind::kBytesPastLength:
      return "bytes past the length are not blanks (the screen shows them, the length leaves "
             "them out)";
    case FindingKind::kLowerCaseDropFile:
      return "lower-case letters in the drop file (the screen stores capitals)";
    case FindingKind::kPartialRecord:
      if (!f.node_file && f.value * 2 <= kSiteRecordLength) {
        return "file length " + value + " is less than half a record: dacfg reads no record";
      }
      return "file length " + value + " is not a multiple of the " +
             std::to_string(f.node_file ? kNodeRecordLength : kSiteRecordLength) + "-byte record";
    case FindingKind::kOddUploadToggle:
      return "upload toggle is neither YES nor NO (Enter on it changes nothing)";
    case FindingKind::kEmptyUploadToggle:
      return "upload toggle is empty: the Site Info screen shows it as YES, and Enter on it "
             "makes it NO";
    case FindingKind::kUploadToggleCase:
      return "upload toggle is YES or NO not in capitals (Enter on it stores capitals)";
    case FindingKind::kPastLastNode:
      return "file length " + value + ": the bytes after node 255 are never read";
  }
  return {};
}

// The parts that do not apply are left out: node 0 means no node and a negative field means no
// field. A full line reads FILE: node 3: FIELD: offset N: warning: words. It stays on one line, so
// each finding can be searched for by itself.
std::string FindingLine(const Finding& f, const std::string& file) {
  std::string line = file;
  if (f.node != 0) line += ": node " + std::to_string(f.node);
  if (f.field >= 0) line += ": " + FieldName(f);
  line += ": offset " + std::to_string(f.offset);
  line += f.fault ? ": error: " : ": warning: ";
  line += Describe(f);
  line += '\n';
  return line;
}

// A missing file gives no findings. Callers that care whether it exists must look at `site_exists`
// themselves, as ShowSite and Check do.
std::vector<Finding> SiteFindings(const Snapshot& s) {
  if (!s.site_exists) return {};
  return CheckSiteFile(s.site_length, s.site);
}

// This looks at the length of the file alone. The records are checked one by one with
// CheckNodeRecord.
std::vector<Finding> NodeFileFindings(const Snapshot& s) {
  if (!s.node_exists) return {};
  return CheckNodeFileLength(s.node_length);
}

// One listing line of a counted field.
void ShowField(std::string& out, const char* name, std::span<const std::uint8_t> field,
               const std::vector<Finding>& findings, const std::vector<std::string>& notes = {}) {
  std::string line = "  ";
  line += name;
  // The text starts in column 20 whatever the name. resize also cuts, so with the two blanks in
  // front a name must stay within 17 characters to keep a gap before the text.
  line.resize(20, ' ');
  // A field never set ends here, so its findings and notes are not listed.
  if (IsNeverSet(field)) {
    out += line + "not set\n";
    return;
  }
  // The length printed is the stored word, while the text is what that word really yields. The two
  // can disagree, as when the word is larger than the field is wide, and that is why both are
  // shown.
  const std::int16_t length = CountedLength(field);
  const Text counted = CountedText(field);
  AppendQuoted(line, counted);
  line += "  length " + std::to_string(length);
  for (const Finding& f : findings) {
    std::string flag = Describe(f);
    // Here the general words give way to the bytes themselves. The field starts with a two-byte
    // length word, so after a text of 5 bytes the rest begins at offset 7.
    if (f.kind == FindingKind::kBytesPastLength) {
      // Only a length within the width leaves bytes past it.
      const auto text = field.subspan(2 + counted.size());
      const Text past(text.begin(), text.end());
      // This form is used only when all the bytes are NUL. With a single other byte among them,
      // the whole rest is quoted.
      if (past.find_first_not_of('\0') == Text::npos) {
        flag = "NUL bytes past the length (never typed: the screen stores blanks)";
      } else {
        flag = "bytes past the length are not blanks: ";
        AppendQuoted(flag, past);
      }
    }
    line += "\n      ! " + flag;
  }
  for (const std::string& note : notes) line += "\n      ! " + note;
  out += line + '\n';
}

// The match is exact, so -1 picks the findings that belong to no field, which is how ShowSite gets
// those of the file. The order of the findings is kept.
std::vector<Finding> FieldFindings(const std::vector<Finding>& all, int field) {
  std::vector<Finding> out;
  for (const Finding& f : all) {
    if (f.field == field) out.push_back(f);
  }
  return out;
}

// For each node that shares its drop file, the other nodes of its group.
std::map<std::int16_t, std::vector<std::int16_t>> SharingOf(const Snapshot& s) {
  // A group of 2, 5 and 9 gives 2 the nodes 5 and 9, 5 the nodes 2 and 9, and 9 the nodes 2 and 5.
  // A node that shares with none has no entry, so callers use find and not an index.
  std::map<std::int16_t, std::vector<std::int16_t>> others;
  for (const std::vector<std::int16_t>& group : SharedDropFiles(s.nodes)) {
    for (const std::int16_t node : group) {
      for (const std::int16_t other : group) {
        if (other != node) others[node].push_back(other);
      }
    }
  }
  return others;
}

// `others` does not contain the node itself, so one entry already means a pair.
std::string SharingWords(const std::vector<std::int16_t>& others) {
  return std::string("the same drop file as node") + (others.size() > 1 ? "s " : " ") +
         NodeList(others) + " (one caller's data would reach another)";
}

void ShowSite(std::string& out, const Snapshot& s) {
  const std::vector<Finding> site_findings = SiteFindings(s);
  out += s.site_name;
  if (!s.site_exists) {
    out += ": none (dacfg creates it empty at start-up)\n";
  } else {
    out += " (" + ByteCount(s.site_length) + ")";
    out += s.SiteHoldsRecord() ? ": site record\n" : ": no site record\n";
  }
  // Findings about the file are listed even when it holds no record, since they can be the reason
  // for that.
  for (const Finding& f : FieldFindings(site_findings, -1)) out += "  ! " + Describe(f) + "\n";
  if (s.SiteHoldsRecord()) {
    // The loop index doubles as the enum value and as the field number in the findings, so the
    // values of SiteField must run from 0 without gaps.
    for (int i = 0; i < kSiteFieldCount; ++i) {
      const auto field = static_cast<SiteField>(i);
      ShowField(out, NameOf(field), s.site.Field(field), FieldFindings(site_findings, i));
    }
  }
}

void ShowNode(std::string& out, const Snapshot& s, std::int16_t node,
              const std::map<std::int16_t, std::vector<std::int16_t>>& sharing) {
  out += "node " + std::to_string(node);
  // This test has to come before the record is fetched, because the vector is indexed without a
  // check. Past the end and all zero both count as never written, but the listing says which it
  // is.
  if (node > static_cast<int>(s.nodes.size())) {
    out += ": never written (past the end of " + s.node_name + ")\n";
    return;
  }
  const NodeConfig& record = s.nodes[static_cast<std::size_t>(node - 1)];
  if (AllZero(record)) {
    out += ": never written (all zero bytes)\n";
    return;
  }
  out += '\n';
  const std::vector<Finding> findings = CheckNodeRecord(node, record);
  for (int f = 0; f < kNodeFieldCount; ++f) {
    const auto field = static_cast<NodeField>(f);
    std::vector<std::string> notes;
    // The note about sharing goes only to the line of the drop file. The other fields pass an
    // empty list.
    if (const auto shared = sharing.find(node);
        field == NodeField::kDropFile && shared != sharing.end()) {
      notes.push_back(SharingWords(shared->second));
    }
    ShowField(out, NameOf(field), record.Field(field), FieldFindings(findings, f), notes);
  }
}

// The text of a field for get: its glyphs and a newline; nothing when it
// was never set.
void GetField(std::string& out, std::span<const std::uint8_t> field) {
  // A field that is set but has an empty text still gives a newline, so the output tells it from
  // one never set.
  if (IsNeverSet(field)) return;
  AppendGlyphs(out, CountedText(field));
  out += '\n';
}

}  // namespace

int Show(RecordFiles& files, Output& output, std::optional<NodeRange> nodes) {
  const Snapshot s = ReadFiles(files);
  std::string& out = output.out;
  // Sharing is worked out over all the nodes even when only some are shown, so the note for node 3
  // can name node 40 outside the range.
  const auto sharing = SharingOf(s);
  if (nodes) {
    // The range may go past the end of the file, and such nodes get their "never written" line.
    // With a range the site part and the file headings are left out.
    for (int n = nodes->first; n <= nodes->last; ++n) {
      ShowNode(out, s, static_cast<std::int16_t>(n), sharing);
    }
    return kStatusOk;
  }
  ShowSite(out, s);
  out += s.node_name;
  if (!s.node_exists) {
    out += ": none (dacfg creates it when Node Setup is opened)\n";
  } else {
    out += " (" + ByteCount(s.node_length) + "): " + std::to_string(s.nodes.size()) +
           (s.nodes.size() == 1 ? " node record\n" : " node records\n");
  }
  for (const Finding& f : NodeFileFindings(s)) out += "  ! " + Describe(f) + "\n";
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    ShowNode(out, s, static_cast<std::int16_t>(i + 1), sharing);
  }
  return kStatusOk;
}

int GetSite(RecordFiles& files, SiteField field, Output& output) {
  const Snapshot s = ReadFiles(files);
  if (s.SiteHoldsRecord()) GetField(output.out, s.site.Field(field));
  return kStatusOk;
}

int GetNode(RecordFiles& files, std::int16_t node, NodeField field, Output& output) {
  const Snapshot s = ReadFiles(files);
  // The node may be past the end of the file, so it is fetched with Node and not by indexing
  // `nodes`.
  GetField(output.out, s.Node(node).Field(field));
  return kStatusOk;
}

int Check(RecordFiles& files, Output& output) {
  const Snapshot s = ReadFiles(files);
  // dacfg makes both files, so a directory with neither is most likely not
  // the door's (a mistyped -C): a check that passed there would let a
  // start-up script go on with no configuration at all.
  if (!s.site_exists && !s.node_exists) {
    throw Refusal{"check: neither " + std::string(kSiteFileName) + " nor " + kNodeFileName +
                  " is in " + std::filesystem::current_path().string() +
                  ": is it the door's directory? (dacfg makes DA.CFG at its first run)"};
  }
  bool fault = false;
  const auto report = [&](const std::vector<Finding>& findings, const std::string& file) {
    for (const Finding& f : findings) {
      // One error anywhere decides the exit status, but the check goes on, so that a single run
      // lists everything.
      fault = fault || f.fault;
      output.out += FindingLine(f, file);
    }
  };
  report(SiteFindings(s), s.site_name);
  report(NodeFileFindings(s), s.node_name);
  const auto sharing = SharingOf(s);
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    const auto node = static_cast<std::int16_t>(i + 1);
    report(CheckNodeRecord(node, s.nodes[i]), s.node_name);
    if (const auto shared = sharing.find(node); shared != sharing.end()) {
      // Sharing concerns several records at once and is not a Finding, so its line is built here
      // in the form of FindingLine. The offset is the start of the node's record, two record
      // lengths for node 3. It is a warning and leaves `fault` alone.
      output.out += s.node_name + ": node " + std::to_string(node) + ": " +
                    NameOf(NodeField::kDropFile) + ": offset " +
                    std::to_string(std::int64_t{node - 1} * kNodeRecordLength) +
                    ": warning: " + SharingWords(shared->second) + "\n";
    }
  }
  // Warnings alone still give kStatusOk, so a script that tests the status stops only for errors.
  return fault ? kStatusRefused : kStatusOk;
}

}  // namespace dacfg::tool
