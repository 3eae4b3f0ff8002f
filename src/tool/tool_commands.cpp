#include "tool/tool_commands.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "base/cp437_unicode.hpp"
#include "files/counted_field.hpp"
#include "records/config_check.hpp"
#include "tool/config_document.hpp"

namespace dacfg::tool {

namespace {

constexpr int kSiteFile = 1;
constexpr int kNodeFile = 2;
// A length that a long cannot hold: the program's FileLength overflows.
constexpr std::int64_t kBeyondLong = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// Runs f on the file `name`, turning the program's fatal error into a
// FileFailure that names the file.
template <typename F>
auto OnFile(const std::string& name, F&& f) {
  try {
    return f();
  } catch (const FatalErrorException& e) {
    throw FileFailure{name, e.code};
  }
}

// The two files as they are.
struct Snapshot {
  bool site_exists = false;
  std::string site_name = kSiteFileName;
  std::int64_t site_length = 0;
  SiteRecord site;  // record 1 as read, zero bytes past the end
  bool node_exists = false;
  std::string node_name = kNodeFileName;
  std::int64_t node_length = 0;
  std::vector<NodeConfig> nodes;  // the records present, node 1 first

  // The program counts a record from half a record on.
  bool SiteHoldsRecord() const { return site_length * 2 > kSiteRecordLength; }
  NodeConfig Node(int node) const {
    if (node <= static_cast<int>(nodes.size())) return nodes[static_cast<std::size_t>(node - 1)];
    return NodeConfig{};
  }
};

std::int64_t LengthOf(RecordFiles& files, int file_number) {
  try {
    return files.FileLength(file_number);
  } catch (const FatalErrorException& e) {
    if (e.code != ErrorCode::kOverflow) throw;
    return kBeyondLong;
  }
}

// Reads the files that are open as kSiteFile and kNodeFile.
void ReadOpenFiles(RecordFiles& files, Snapshot& s) {
  if (files.IsOpen(kSiteFile)) {
    OnFile(s.site_name, [&] {
      s.site_length = LengthOf(files, kSiteFile);
      if (s.SiteHoldsRecord()) files.ReadRecord(kSiteFile, 1, s.site.bytes);
    });
  }
  if (files.IsOpen(kNodeFile)) {
    OnFile(s.node_name, [&] {
      s.node_length = LengthOf(files, kNodeFile);
      s.nodes.resize(static_cast<std::size_t>(NodeRecordsPresent(s.node_length)));
      for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        ReadNodeConfig(files, static_cast<std::int16_t>(i + 1), s.nodes[i], kNodeFile);
      }
    });
  }
}

// Opens the files that exist, creating nothing. Each is named as it is in
// the directory, so that a failure to open it names the file that failed.
void OpenExisting(RecordFiles& files, Snapshot& s) {
  const auto open = [&](int number, const char* name, int length, std::string& actual) {
    actual = OnFile(name, [&] { return files.FindFile(name); });
    if (actual.empty()) actual = name;
    return OnFile(actual, [&] { return files.OpenExistingRecordFile(number, name, length); });
  };
  s.site_exists = open(kSiteFile, kSiteFileName, kSiteRecordLength, s.site_name);
  s.node_exists = open(kNodeFile, kNodeFileName, kNodeRecordLength, s.node_name);
}

Snapshot ReadFiles(RecordFiles& files) {
  Snapshot s;
  OpenExisting(files, s);
  ReadOpenFiles(files, s);
  OnFile(s.site_name, [&] { files.CloseFile(kSiteFile); });
  OnFile(s.node_name, [&] { files.CloseFile(kNodeFile); });
  return s;
}

bool AllZero(const NodeConfig& record) {
  return std::all_of(record.bytes.begin(), record.bytes.end(),
                     [](std::uint8_t b) { return b == 0; });
}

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
    case FindingKind::kPartialRecord:
      if (!f.node_file && f.value * 2 <= kSiteRecordLength) {
        return "file length " + value + " is less than half a record: dacfg reads no record";
      }
      return "file length " + value + " is not a multiple of the " +
             std::to_string(f.node_file ? kNodeRecordLength : kSiteRecordLength) + "-byte record";
    case FindingKind::kOddUploadToggle:
      return "upload toggle is neither YES nor NO (Enter on it changes nothing)";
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
               bool has_value, bool drop_file, const std::vector<Finding>& findings) {
  const std::int16_t length = CountedLength(field);
  const auto text = field.subspan(2);
  const auto width = static_cast<std::int16_t>(text.size());
  std::string line = "  ";
  line += name;
  line.resize(20, ' ');
  const Text all(text.begin(), text.end());
  AppendQuoted(line,
               length < 0 ? all : all.substr(0, static_cast<std::size_t>(std::min(length, width))));
  line += "  length " + std::to_string(length);
  std::vector<std::string> flags;
  for (const Finding& f : findings) flags.push_back(Describe(f));
  if (!has_value && length >= 0 && length <= width) {
    const bool blanks =
        std::all_of(text.begin() + length, text.end(), [](std::uint8_t b) { return b == ' '; });
    const bool never_written =
        std::all_of(text.begin() + length, text.end(), [](std::uint8_t b) { return b == 0; });
    if (never_written) {
      flags.push_back("NUL bytes past the length (never typed: the screen stores blanks)");
    } else if (!blanks) {
      std::string past = "bytes past the length are not blanks: ";
      AppendQuoted(past, all.substr(static_cast<std::size_t>(length)));
      flags.push_back(past);
    } else if (drop_file) {
      flags.push_back("lower-case letters (the screen stores capitals)");
    }
  }
  for (const std::string& flag : flags) line += "\n      ! " + flag;
  out += line + '\n';
}

std::vector<Finding> FieldFindings(const std::vector<Finding>& all, int field) {
  std::vector<Finding> out;
  for (const Finding& f : all) {
    if (f.field == field) out.push_back(f);
  }
  return out;
}

// Which records to write, from the files as they were read under the lock.
struct Changes {
  std::optional<SiteRecord> site;
  std::map<std::int16_t, NodeConfig> nodes;
};

// The record a site edit starts from: the record as read, or, when the file
// holds none, what the program saves with nothing loaded.
SiteRecord SiteBase(const Snapshot& s) {
  return s.SiteHoldsRecord() ? s.site : EncodeSiteRecord(SiteConfig{});
}

void Refuse(Output& output, const std::string& message) {
  output.err += "dacfg-tool: " + message + "\n";
}

// Locks the files, reads them, asks `plan` for the new records and writes
// those whose bytes change. Refused, with nothing written, when a file is
// locked by another program: dacfg holds its files for as long as it runs.
int WriteChanges(RecordFiles& files, const std::function<Changes(const Snapshot&)>& plan,
                 Output& output) {
  Snapshot s;
  OpenExisting(files, s);
  const auto locked = [&](int number, const std::string& name) {
    if (!files.IsOpen(number)) return true;
    if (OnFile(name, [&] { return files.LockExclusive(number); })) return true;
    Refuse(output, name +
                       " is in use: dacfg is running in this directory (or another program "
                       "holds a lock on the file); nothing written");
    return false;
  };
  if (!locked(kSiteFile, s.site_name) || !locked(kNodeFile, s.node_name)) {
    files.CloseAllFiles();
    return kStatusRefused;
  }
  ReadOpenFiles(files, s);
  const Changes changes = plan(s);

  const bool write_site =
      changes.site && (!s.SiteHoldsRecord() || changes.site->bytes != s.site.bytes);
  std::vector<std::pair<std::int16_t, const NodeConfig*>> node_writes;
  // A node past the end of the file reads as zero bytes: one that stays all
  // zero is not written, so the file does not grow for nothing.
  for (const auto& [node, record] : changes.nodes) {
    const bool present = node <= static_cast<int>(s.nodes.size());
    if (present ? s.Node(node).bytes != record.bytes : !AllZero(record)) {
      node_writes.emplace_back(node, &record);
    }
  }
  // A file that did not exist is created only when it gets a record.
  const auto create = [&](int number, const char* name, int length, std::string& actual) {
    if (files.IsOpen(number)) return true;
    OnFile(name, [&] { files.OpenRecordFile(number, name, length); });
    actual = name;
    return locked(number, actual);
  };
  if ((write_site && !create(kSiteFile, kSiteFileName, kSiteRecordLength, s.site_name)) ||
      (!node_writes.empty() && !create(kNodeFile, kNodeFileName, kNodeRecordLength, s.node_name))) {
    files.CloseAllFiles();
    return kStatusRefused;
  }
  if (write_site)
    OnFile(s.site_name, [&] { files.WriteRecord(kSiteFile, 1, changes.site->bytes); });
  OnFile(s.node_name, [&] {
    for (const auto& [node, record] : node_writes) {
      WriteNodeConfig(files, node, *record, kNodeFile);
    }
  });
  OnFile(s.site_name, [&] { files.CloseFile(kSiteFile); });
  OnFile(s.node_name, [&] { files.CloseFile(kNodeFile); });
  return kStatusOk;
}

// The code page 437 bytes of a command-line value, or a refusal.
std::optional<Text> ValueFromArgument(std::string_view utf8, const std::string& what,
                                      Output& output) {
  std::string bad;
  std::optional<Text> value = Cp437FromUtf8(utf8, &bad);
  if (!value) Refuse(output, what + ": " + bad + " is not in code page 437; nothing written");
  return value;
}

}  // namespace

std::optional<NodeRange> ParseNodeRange(std::string_view text) {
  const auto number = [](std::string_view part) -> std::optional<std::int16_t> {
    int n = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (part.empty() || error != std::errc{} || end != part.data() + part.size()) {
      return std::nullopt;
    }
    if (n < kFirstNode || n > kLastNode) return std::nullopt;
    return static_cast<std::int16_t>(n);
  };
  const auto dash = text.find('-');
  const auto first = number(text.substr(0, dash));
  const auto last = dash == std::string_view::npos ? first : number(text.substr(dash + 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return NodeRange{*first, *last};
}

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
      ShowField(out, NameOf(field), s.site.Field(field), SiteFieldValue(s.site, field).has_value(),
                false, FieldFindings(site_findings, i));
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
      ShowField(out, NameOf(field), record.Field(field), NodeFieldValue(record, field).has_value(),
                field == NodeField::kDropFile, FieldFindings(findings, f));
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

int Export(RecordFiles& files, Output& output) {
  const Snapshot s = ReadFiles(files);
  std::vector<NodeEntry> nodes;
  nodes.reserve(s.nodes.size());
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    if (!AllZero(s.nodes[i])) nodes.push_back({static_cast<std::int16_t>(i + 1), &s.nodes[i]});
  }
  output.out.reserve(output.out.size() + 700 * nodes.size() + 400);
  AppendDocument(output.out, s.SiteHoldsRecord() ? &s.site : nullptr, nodes);
  return kStatusOk;
}

int Import(RecordFiles& files, std::string_view json, Output& output) {
  Document doc;
  try {
    doc = ParseDocument(json);
  } catch (const DocumentError& e) {
    Refuse(output, "import: " + e.message + "; nothing written");
    return kStatusRefused;
  }
  return WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        if (doc.site) {
          SiteRecord record = SiteBase(s);
          for (int i = 0; i < kSiteFieldCount; ++i) {
            const auto& value = doc.site->fields[static_cast<std::size_t>(i)];
            if (value) ApplyValue(record, static_cast<SiteField>(i), *value);
          }
          changes.site = record;
        }
        for (const NodeValues& node : doc.nodes) {
          NodeConfig record = s.Node(node.node);
          for (int i = 0; i < kNodeFieldCount; ++i) {
            const auto& value = node.fields[static_cast<std::size_t>(i)];
            if (value) ApplyValue(record, static_cast<NodeField>(i), *value);
          }
          changes.nodes[node.node] = record;
        }
        return changes;
      },
      output);
}

int SetSite(RecordFiles& files, SiteField field, std::string_view utf8_value, Output& output) {
  const std::string what = std::string("site ") + NameOf(field);
  const std::optional<Text> value = ValueFromArgument(utf8_value, what, output);
  if (!value) return kStatusRefused;
  // The screen's toggle only switches between YES and NO.
  std::string problem = SiteValueProblem(field, *value);
  if (field == SiteField::kUploadToggle && value->empty())
    problem = "the upload toggle is YES or NO";
  if (!problem.empty()) {
    Refuse(output, what + ": " + problem + "; nothing written");
    return kStatusRefused;
  }
  return WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        changes.site = SiteBase(s);
        ApplyValue(*changes.site, field, FieldValue{false, *value, 0});
        return changes;
      },
      output);
}

int SetNode(RecordFiles& files, std::int16_t node, NodeField field, std::string_view utf8_value,
            Output& output) {
  const std::string what = "node " + std::to_string(node) + " " + NameOf(field);
  const std::optional<Text> value = ValueFromArgument(utf8_value, what, output);
  if (!value) return kStatusRefused;
  if (const std::string problem = NodeValueProblem(field, *value); !problem.empty()) {
    Refuse(output, what + ": " + problem + "; nothing written");
    return kStatusRefused;
  }
  return WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        NodeConfig record = s.Node(node);
        SetNodeField(record, field, *value);
        changes.nodes[node] = record;
        return changes;
      },
      output);
}

int CopyNode(RecordFiles& files, std::int16_t from, NodeRange to,
             const std::optional<std::string>& drop_file_pattern, Output& output) {
  std::map<std::int16_t, Text> drop_files;
  if (drop_file_pattern) {
    for (int n = to.first; n <= to.last; ++n) {
      std::string utf8 = *drop_file_pattern;
      const std::string number = std::to_string(n);
      for (auto at = utf8.find("{n}"); at != std::string::npos; at = utf8.find("{n}", at)) {
        utf8.replace(at, 3, number);
        at += number.size();
      }
      const std::string what = "node " + number + " drop_file";
      const std::optional<Text> value = ValueFromArgument(utf8, what, output);
      if (!value) return kStatusRefused;
      if (const std::string problem = NodeValueProblem(NodeField::kDropFile, *value);
          !problem.empty()) {
        Refuse(output, what + ": " + problem + "; nothing written");
        return kStatusRefused;
      }
      drop_files[static_cast<std::int16_t>(n)] = *value;
    }
  }
  return WriteChanges(
      files,
      [&](const Snapshot& s) {
        Changes changes;
        const NodeConfig source = s.Node(from);
        for (int n = to.first; n <= to.last; ++n) {
          const auto node = static_cast<std::int16_t>(n);
          NodeConfig record = source;
          if (drop_file_pattern) SetNodeField(record, NodeField::kDropFile, drop_files[node]);
          changes.nodes[node] = record;
        }
        return changes;
      },
      output);
}

}  // namespace dacfg::tool
