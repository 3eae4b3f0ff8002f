// SPDX-License-Identifier: MIT
// Any bytes as a document for dacfg-tool import.
//
// Checks: the reader either takes the document or refuses it with a message
// that says where (a line and column) or names the size bound; what it
// takes, stored into never-written records and exported, reads back as the
// same records and the same "site_file" and "node_file", and that export is
// taken again. Where a replace takes the lengths, files of those lengths
// hold every record the document lists, byte for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "tool/document_reader.hpp"
#include "tool/document_replace.hpp"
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
  if (doc.site) ApplyValues(out.site.emplace(), *doc.site);
  for (const NodeValues& node : doc.nodes) {
    NodeConfig record;
    ApplyValues(record, node);
    out.nodes.emplace_back(node.node, record);
  }
  return out;
}

bool SameShape(const std::optional<FileShape>& a, const std::optional<FileShape>& b) {
  return a.has_value() == b.has_value() && (!a || (a->length == b->length && a->tail == b->tail));
}

// The bytes `length` leaves of a record that starts at `start` of its file,
// and zero bytes past them, as the record reads back from the file.
template <std::size_t N>
std::array<std::uint8_t, N> Kept(const std::array<std::uint8_t, N>& bytes, std::int64_t start,
                                 std::int64_t length) {
  std::array<std::uint8_t, N> kept{};
  for (std::size_t i = 0; i < N && start + static_cast<std::int64_t>(i) < length; ++i) {
    kept[i] = bytes[i];
  }
  return kept;
}

// A replace took the document's lengths: each record must fit them.
void CheckFits(const Document& doc, const Records& records) {
  if (records.site) {
    Require(doc.site_file.has_value(), "a site record has a file");
    Require(Kept(records.site->bytes, 0, doc.site_file->length) == records.site->bytes,
            "the site file's length keeps every byte the site record gives");
  }
  for (const auto& [node, record] : records.nodes) {
    Require(doc.node_file.has_value(), "a node has a file");
    const std::int64_t start = std::int64_t{node - 1} * kNodeRecordLength;
    Require(start < doc.node_file->length, "a node listed lies in its file");
    Require(Kept(record.bytes, start, doc.node_file->length) == record.bytes,
            "the node file's length keeps every byte the node gives");
  }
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
  DocumentFiles shapes{doc.site_file, doc.node_file};
  std::string exported;
  AppendDocument(exported, records.site ? &*records.site : nullptr, entries,
                 doc.gives_site_file && doc.gives_node_file ? &shapes : nullptr);
  const Document parsed = ParseDocument(exported);
  const Records again = Apply(parsed);
  Require(again.site.has_value() == records.site.has_value(), "the site comes back");
  if (again.site) Require(again.site->bytes == records.site->bytes, "the site's bytes come back");
  Require(again.nodes.size() == records.nodes.size(), "the nodes come back");
  for (std::size_t i = 0; i < again.nodes.size(); ++i) {
    Require(again.nodes[i].first == records.nodes[i].first, "in their order");
    Require(again.nodes[i].second.bytes == records.nodes[i].second.bytes,
            "each node's bytes come back");
  }
  if (!doc.gives_site_file || !doc.gives_node_file) return;
  Require(SameShape(parsed.site_file, doc.site_file) && SameShape(parsed.node_file, doc.node_file),
          "the files' lengths and tails come back");
  const std::string problem = ShapeProblem(doc);
  Require(ShapeProblem(parsed) == problem, "the export is taken or refused as the document was");
  if (problem.empty()) CheckFits(doc, records);
}

}  // namespace
}  // namespace dacfg::tool

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::tool::Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
