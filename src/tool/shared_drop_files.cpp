// SPDX-License-Identifier: MIT
#include "tool/shared_drop_files.hpp"

#include <algorithm>
#include <map>

#include "files/counted_field.hpp"

namespace dacfg::tool {

// Reduces each node's drop file field to one comparable spelling, or to nothing, and uses it as a
// map key, so that nodes whose fields differ only in outer blanks or case land in one group, which
// NodeList can put in words.
std::optional<Text> DropFileName(const NodeConfig& record) {
  const auto field = record.Field(NodeField::kDropFile);
  if (IsNeverSet(field)) return std::nullopt;
  const Text text = CountedText(field);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == Text::npos) return std::nullopt;
  return UpperCase(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::vector<std::vector<std::int16_t>> SharedDropFiles(const std::vector<NodeConfig>& nodes) {
  std::map<Text, std::vector<std::int16_t>> by_name;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (const std::optional<Text> name = DropFileName(nodes[i])) {
      by_name[*name].push_back(static_cast<std::int16_t>(i + 1));
    }
  }
  std::vector<std::vector<std::int16_t>> groups;
  for (auto& [name, group] : by_name) {
    if (group.size() > 1) groups.push_back(std::move(group));
  }
  // The map yields the groups by file name; sorting orders them by lowest node, since a node is in
  // one group at most.
  std::ranges::sort(groups);
  return groups;
}

std::string NodeList(const std::vector<std::int16_t>& nodes) {
  std::string out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) out += i + 1 == nodes.size() ? " and " : ", ";
    out += std::to_string(nodes[i]);
  }
  return out;
}

}  // namespace dacfg::tool
