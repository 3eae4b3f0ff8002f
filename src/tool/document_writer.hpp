// SPDX-License-Identifier: MIT
// Writes the JSON form of the two files (document_fields.hpp), one field to
// a line, so that an export diffs line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/node_config.hpp"
#include "records/site_config.hpp"

namespace dacfg::tool {

struct NodeEntry {
  std::int16_t node;
  const NodeConfig* record;
};

// Appends the document of the site record (null when there is none) and of
// the node records, in node order.
void AppendDocument(std::string& out, const SiteRecord* site, const std::vector<NodeEntry>& nodes);

}  // namespace dacfg::tool
