#include "tool/tool_commands.hpp"

#include <charconv>
#include <functional>
#include <map>
#include <vector>

#include "base/cp437.hpp"
#include "tool/config_document.hpp"
#include "tool/tool_transaction.hpp"

namespace dacfg::tool {

namespace {

// A command-line value for a field: its code page 437 bytes when the
// screen's rule for the field takes them; otherwise the refusal, naming
// `what`, is in output and nothing is given.
std::optional<Text> CheckedArgument(std::string_view utf8, const std::string& what,
                                    const std::function<std::string(const Text&)>& problem_of,
                                    Output& output) {
  std::string bad;
  std::optional<Text> value = Cp437FromUtf8(utf8, &bad);
  if (!value) {
    Refuse(output, what + ": " + bad + " is not in code page 437; nothing written");
    return std::nullopt;
  }
  if (const std::string problem = problem_of(*value); !problem.empty()) {
    Refuse(output, what + ": " + problem + "; nothing written");
    return std::nullopt;
  }
  return value;
}

std::function<std::string(const Text&)> NodeRule(NodeField field) {
  return [field](const Text& value) { return NodeValueProblem(field, value); };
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
  const std::optional<Text> value = CheckedArgument(
      utf8_value, std::string("site ") + NameOf(field),
      [field](const Text& v) -> std::string {
        // The screen's toggle only switches between YES and NO.
        if (field == SiteField::kUploadToggle && v.empty()) return "the upload toggle is YES or NO";
        return SiteValueProblem(field, v);
      },
      output);
  if (!value) return kStatusRefused;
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
  const std::optional<Text> value = CheckedArgument(
      utf8_value, "node " + std::to_string(node) + " " + NameOf(field), NodeRule(field), output);
  if (!value) return kStatusRefused;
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
      const std::optional<Text> value = CheckedArgument(utf8, "node " + number + " drop_file",
                                                        NodeRule(NodeField::kDropFile), output);
      if (!value) return kStatusRefused;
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
