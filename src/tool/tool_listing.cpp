// SPDX-License-Identifier: MIT
// The listings of the two files: `show`, every field with its flags, and
// `check`, one line per finding.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "files/counted_field.hpp"
#include "records/config_check.hpp"
#include "tool/document_fields.hpp"
#include "tool/tool_commands.hpp"
#include "tool/tool_transaction.hpp"

namespace dacfg::tool {

namespace {

void AppendQuoted(std::string& out, const Text& t) {
  out += '"';
  AppendGlyphs(out, t);
  out += '"';
}

std::string FieldName(const Finding& f) {
  if (f.field < 0) return {};
  return f.node_file ? NameOf(static_cast<NodeField>(f.field))
                     : NameOf(static_cast<SiteField>(f.field));
}

// The names of the control bytes 0 to 31; 127 is DEL.
constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// The words of a finding, without where it is.
std::string Describe(const Finding& f) {
  const std::string value = std::to_string(f.value);
  const std::string quoted_error = "\"" + ErrorMessage(static_cast<int>(f.code)) + "\"";
  switch (f.kind) {
    case FindingKind::kNegativeLength:
      return "length word " + value + " is negative: dacfg ends with " + quoted_error +
             (f.node_file ? " when the field is opened for editing" : " at start-up");
    case FindingKind::kFileTooLarge:
      return "file length " + (f.value >= kBeyondLong ? "beyond 2147483647" : value) +
             " is too large to count its records: dacfg ends with " + quoted_error + " at start-up";
    case FindingKind::kLengthBeyondWidth:
      return "length word " + value + " is beyond the field's width (the whole field is used)";
    case FindingKind::kNulInText:
      return "NUL byte in the text";
    case FindingKind::kControlByte:
      return "control byte " + value + " (" +
             (f.value == 127 ? "DEL" : kControlNames[static_cast<std::size_t>(f.value & 31)]) +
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

std::vector<Finding> SiteFindings(const Snapshot& s) {
  if (!s.site_exists) return {};
  return CheckSiteFile(s.site_length, s.site);
}

std::vector<Finding> NodeFileFindings(const Snapshot& s) {
  if (!s.node_exists) return {};
  return CheckNodeFileLength(s.node_length);
}

// One listing line of a counted field.
void ShowField(std::string& out, const char* name, std::span<const std::uint8_t> field,
               const std::vector<Finding>& findings) {
  std::string line = "  ";
  line += name;
  line.resize(20, ' ');
  if (IsNeverSet(field)) {
    out += line + "not set\n";
    return;
  }
  const std::int16_t length = CountedLength(field);
  const auto text = field.subspan(2);
  const auto width = static_cast<std::int16_t>(text.size());
  const Text all(text.begin(), text.end());
  const std::size_t used = static_cast<std::size_t>(std::min(length, width));
  AppendQuoted(line, length < 0 ? all : all.substr(0, used));
  line += "  length " + std::to_string(length);
  for (const Finding& f : findings) {
    std::string flag = Describe(f);
    if (f.kind == FindingKind::kBytesPastLength) {
      const Text past = all.substr(used);
      if (past.find_first_not_of('\0') == Text::npos) {
        flag = "NUL bytes past the length (never typed: the screen stores blanks)";
      } else {
        flag = "bytes past the length are not blanks: ";
        AppendQuoted(flag, past);
      }
    }
    line += "\n      ! " + flag;
  }
  out += line + '\n';
}

std::vector<Finding> FieldFindings(const std::vector<Finding>& all, int field) {
  std::vector<Finding> out;
  for (const Finding& f : all) {
    if (f.field == field) out.push_back(f);
  }
  return out;
}

}  // namespace

int Show(RecordFiles& files, Output& output) {
  const Snapshot s = ReadFiles(files);
  std::string& out = output.out;
  const std::vector<Finding> site_findings = SiteFindings(s);
  out += s.site_name;
  if (!s.site_exists) {
    out += ": none (dacfg creates it empty at start-up)\n";
  } else {
    out += " (" + std::to_string(s.site_length) + " bytes)";
    out += s.SiteHoldsRecord() ? ": site record\n" : ": no site record\n";
  }
  for (const Finding& f : FieldFindings(site_findings, -1)) out += "  ! " + Describe(f) + "\n";
  if (s.SiteHoldsRecord()) {
    for (int i = 0; i < kSiteFieldCount; ++i) {
      const auto field = static_cast<SiteField>(i);
      ShowField(out, NameOf(field), s.site.Field(field), FieldFindings(site_findings, i));
    }
  }
  out += s.node_name;
  if (!s.node_exists) {
    out += ": none (dacfg creates it when Node Setup is opened)\n";
  } else {
    out += " (" + std::to_string(s.node_length) + " bytes): " + std::to_string(s.nodes.size()) +
           (s.nodes.size() == 1 ? " node record\n" : " node records\n");
  }
  for (const Finding& f : NodeFileFindings(s)) out += "  ! " + Describe(f) + "\n";
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    const auto node = static_cast<std::int16_t>(i + 1);
    const NodeConfig& record = s.nodes[i];
    out += "node " + std::to_string(node);
    if (AllZero(record)) {
      out += ": never written (all zero bytes)\n";
      continue;
    }
    out += '\n';
    const std::vector<Finding> findings = CheckNodeRecord(node, record);
    for (int f = 0; f < kNodeFieldCount; ++f) {
      const auto field = static_cast<NodeField>(f);
      ShowField(out, NameOf(field), record.Field(field), FieldFindings(findings, f));
    }
  }
  return kStatusOk;
}

int Check(RecordFiles& files, Output& output) {
  const Snapshot s = ReadFiles(files);
  bool fault = false;
  const auto report = [&](const std::vector<Finding>& findings, const std::string& file) {
    for (const Finding& f : findings) {
      fault = fault || f.fault;
      output.out += FindingLine(f, file);
    }
  };
  report(SiteFindings(s), s.site_name);
  report(NodeFileFindings(s), s.node_name);
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    report(CheckNodeRecord(static_cast<std::int16_t>(i + 1), s.nodes[i]), s.node_name);
  }
  return fault ? kStatusRefused : kStatusOk;
}

}  // namespace dacfg::tool
