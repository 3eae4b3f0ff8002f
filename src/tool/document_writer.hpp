// SPDX-License-Identifier: MIT
// Writes the JSON form of the two files (document_fields.hpp), one field to
// a line, so that an export diffs line by line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/node_config.hpp"
#include "records/site_config.hpp"
#include "tool/document_fields.hpp"

namespace dacfg::tool {

struct NodeEntry {
  std::int16_t node;
  const NodeConfig* record;
};

// What each file is beyond its records (nothing: the file does not exist).
struct DocumentFiles {
  std::optional<FileShape> site_file;
  std::optional<FileShape> node_file;
};

// Appends the document of the site record (null when there is none) and of
// the node records, in node order, and with `files` their "site_file" and
// "node_file".
void AppendDocument(std::string& out, const SiteRecord* site, const std::vector<NodeEntry>& nodes,
                    const DocumentFiles* files = nullptr);

}  // namespace dacfg::tool
