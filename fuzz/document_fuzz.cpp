// SPDX-License-Identifier: MIT
// Any bytes as a document for dacfg-tool import.
//
// Checks: the reader either takes the document or refuses it with a message
// that says where (a line and column) or names the size bound; what it
// takes, stored into never-written records and exported, reads back as the
// same records, and that export is taken again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "tool/document_reader.hpp"
#include "tool/document_writer.hpp"

namespace dacfg::tool {
namespace {

using fuzz::Require;

struct Records {
  std::optional<SiteRecord> site;
  std::vector<std::pair<std::int16_t, NodeConfig>> nodes;
};

Records Apply(const Document& doc) {
  Records out;
  if (doc.site) {
    out.site.emplace();
    for (int i = 0; i < kSiteFieldCount; ++i) {
      if (const auto& v = doc.site->fields[static_cast<std::size_t>(i)]) {
        ApplyValue(*out.site, static_cast<SiteField>(i), *v);
      }
    }
  }
  for (const NodeValues& node : doc.nodes) {
    NodeConfig record;
    for (int i = 0; i < kNodeFieldCount; ++i) {
      if (const auto& v = node.fields[static_cast<std::size_t>(i)]) {
        ApplyValue(record, static_cast<NodeField>(i), *v);
      }
    }
    out.nodes.emplace_back(node.node, record);
  }
  return out;
}

void Run(std::string_view json) {
  Document doc;
  try {
    doc = ParseDocument(json);
  } catch (const DocumentError& e) {
    Require((e.place.line > 0 && e.place.column > 0) ||
                e.message.rfind("the document is larger", 0) == 0,
            "a refusal says where");
    return;
  }
  Require(doc.nodes.size() <= kLastNode, "each node at most once");
  const Records records = Apply(doc);
  std::vector<NodeEntry> entries;
  for (const auto& [node, record] : records.nodes) entries.push_back({node, &record});
  std::string exported;
  AppendDocument(exported, records.site ? &*records.site : nullptr, entries);
  const Records again = Apply(ParseDocument(exported));
  Require(again.site.has_value() == records.site.has_value(), "the site comes back");
  if (again.site) Require(again.site->bytes == records.site->bytes, "the site's bytes come back");
  Require(again.nodes.size() == records.nodes.size(), "the nodes come back");
  for (std::size_t i = 0; i < again.nodes.size(); ++i) {
    Require(again.nodes[i].first == records.nodes[i].first, "in their order");
    Require(again.nodes[i].second.bytes == records.nodes[i].second.bytes,
            "each node's bytes come back");
  }
}

}  // namespace
}  // namespace dacfg::tool

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::tool::Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
