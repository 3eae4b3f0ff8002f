// SPDX-License-Identifier: MIT
#include "tool/document_replace.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "tool/tool_commands.hpp"

namespace dacfg::tool {

namespace {

std::string LengthText(const char* file, std::int64_t length) {
  return std::string(file) + "'s length of " + std::to_string(length);
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<const char*>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last of several names gets " and ", the others ", ": with three names, the second
    // follows ", " and the third " and ". No names give an empty text, so the callers test for
    // that before they build a sentence on it.
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// Whether a field of `bytes`, at `offset` in a record that the file's
// length cuts `kept` bytes in, loses a byte other than zero.
bool Cut(std::span<const std::uint8_t> bytes, std::size_t offset, std::int64_t kept) {
  // Signed arithmetic lets a field that starts past the cut give a negative number, which becomes
  // 0, so that the whole field is looked at. With offset 100 and 110 bytes kept, the search starts
  // at the field's byte 10; with 90 kept, at its byte 0.
  const std::int64_t from = std::max<std::int64_t>(kept - static_cast<std::int64_t>(offset), 0);
  // The field ends at or before the cut and loses nothing. This also keeps the iterator below
  // inside the span.
  if (from >= static_cast<std::int64_t>(bytes.size())) return false;
  return std::any_of(bytes.begin() + from, bytes.end(), [](std::uint8_t b) { return b != 0; });
}

// The fields of the record that `kept` bytes of it (fewer than all) lose.
std::vector<const char*> CutFields(const SiteRecord& record, std::int64_t kept) {
  std::vector<const char*> cut;
  for (int i = 0; i < kSiteFieldCount; ++i) {
    const auto field = static_cast<SiteField>(i);
    if (Cut(record.Field(field), SiteFieldOffset(field), kept)) cut.push_back(NameOf(field));
  }
  return cut;
}

std::vector<const char*> CutFields(const NodeConfig& record, std::int64_t kept) {
  std::vector<const char*> cut;
  for (int i = 0; i < kNodeFieldCount; ++i) {
    const auto field = static_cast<NodeField>(i);
    const auto bytes = record.Field(field);
    // The offset comes from the distance between two pointers, which holds only while Field
    // returns a view into this record's own bytes, not into a copy.
    const auto offset = static_cast<std::size_t>(bytes.data() - record.bytes.data());
    if (Cut(bytes, offset, kept)) cut.push_back(NameOf(field));
  }
  return cut;
}

// The file's length alone fixes how many tail bytes there must be; the document's tail has to
// match that count exactly, and a missing tail counts as zero bytes.
std::string TailProblem(const char* file, const FileShape& shape, std::int64_t tail_start) {
  const std::int64_t tail = TailSize(shape.length, tail_start);
  if (static_cast<std::int64_t>(shape.tail.size()) == tail) return {};
  return std::string(file) + ": a length of " + std::to_string(shape.length) + " leaves " +
         ByteCount(tail) + " for \"tail\", not " + std::to_string(shape.tail.size());
}

// Checks run from the coarse to the fine: whether the file exists, whether its length holds a
// record, whether that record's bytes fit, then the tail. The first problem found is the one
// returned.
std::string SiteShapeProblem(const Document& doc) {
  if (!doc.site_file) {
    if (doc.site) return "site_file is null (no DA.CFG), but \"site\" gives a record";
    return {};
  }
  const std::int64_t length = doc.site_file->length;
  if (SiteFileHoldsRecord(length) != doc.site.has_value()) {
    return "site_file: a length of " + std::to_string(length) +
           (doc.site ? " holds no site record, but \"site\" gives one"
                     : " holds a site record, but \"site\" is null");
  }
  // A file can hold a record and still end inside it. The document's values are then laid over a
  // fresh record, and the bytes past the end are searched for anything that would be lost.
  if (doc.site && length < kSiteRecordLength) {
    SiteRecord record;
    ApplyValues(record, *doc.site);
    if (const auto cut = CutFields(record, length); !cut.empty()) {
      return "site: " + LengthText("site_file", length) + " would cut " + Listed(cut);
    }
  }
  return TailProblem("site_file", *doc.site_file, SiteTailStart(length));
}

std::string NodeShapeProblem(const Document& doc) {
  if (!doc.node_file) {
    if (!doc.nodes.empty()) return "node_file is null (no Node.cfg), but \"nodes\" lists nodes";
    return {};
  }
  const std::int64_t length = doc.node_file->length;
  if (std::string problem = TailProblem("node_file", *doc.node_file, kNodeTailStart);
      !problem.empty()) {
    return problem;
  }
  for (const NodeValues& node : doc.nodes) {
    // Node 1 starts at byte 0 and node 3 two record lengths in. The product is taken in 64 bits,
    // as file lengths are.
    const std::int64_t start = std::int64_t{node.node - 1} * kNodeRecordLength;
    const std::string name = "node " + std::to_string(node.node);
    // A listed node that starts at or past the end is refused even when its fields hold nothing
    // but zeros, as the file would have no place for it.
    if (start >= length) return name + " lies past " + LengthText("node_file", length);
    if (length - start >= kNodeRecordLength) continue;
    NodeConfig record;
    ApplyValues(record, node);
    // Here the file ends inside this record, so the bytes kept number at least one and fewer than
    // a whole record, as CutFields requires.
    if (const auto cut = CutFields(record, length - start); !cut.empty()) {
      return name + ": " + LengthText("node_file", length) + " would cut " + Listed(cut);
    }
  }
  return {};
}

}  // namespace

void ApplyValues(SiteRecord& record, const SiteValues& values) {
  for (int i = 0; i < kSiteFieldCount; ++i) {
    const auto& value = values.fields[static_cast<std::size_t>(i)];
    // The index serves both as the place in the array and as the field's enum value, so the two
    // orders must stay the same.
    if (value) ApplyValue(record, static_cast<SiteField>(i), *value);
  }
}

void ApplyValues(NodeConfig& record, const NodeValues& values) {
  for (int i = 0; i < kNodeFieldCount; ++i) {
    const auto& value = values.fields[static_cast<std::size_t>(i)];
    if (value) ApplyValue(record, static_cast<NodeField>(i), *value);
  }
}

std::string ShapeProblem(const Document& doc) {
  // Both keys or neither must be there; after this, testing one flag answers for both. With
  // neither, the document says nothing of the files' lengths and there is nothing to check.
  if (doc.gives_site_file != doc.gives_node_file) {
    return "the document gives one of \"site_file\" and \"node_file\"; an export gives both";
  }
  if (!doc.gives_site_file) return {};
  if (std::string problem = SiteShapeProblem(doc); !problem.empty()) return problem;
  return NodeShapeProblem(doc);
}

}  // namespace dacfg::tool
