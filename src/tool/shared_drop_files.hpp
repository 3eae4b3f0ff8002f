// SPDX-License-Identifier: MIT
// Nodes that share a drop file. The BBS writes each node's drop file for
// the caller on that node, and the door reads it there: two nodes with one
// drop file hand one caller's data to the other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/node_config.hpp"

namespace dacfg::tool {

// The file a node's drop file field names, as the door's DOS paths compare:
// without the blanks around it, in capitals. Nothing when it names none
// (never set, or only blanks).
std::optional<Text> DropFileName(const NodeConfig& record);

// The groups of two or more nodes whose drop files name the same file, each
// in node order; `nodes[i]` is node i + 1.
std::vector<std::vector<std::int16_t>> SharedDropFiles(const std::vector<NodeConfig>& nodes);

// "3", "3 and 5", "3, 5 and 7".
std::string NodeList(const std::vector<std::int16_t>& nodes);

}  // namespace dacfg::tool
