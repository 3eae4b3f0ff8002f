// SPDX-License-Identifier: MIT
#include "tool/document_writer.hpp"

#include <optional>
#include <span>

#include "base/cp437.hpp"
#include "files/counted_field.hpp"
#include "tool/document_fields.hpp"

namespace dacfg::tool {

namespace {

// Writes the name and one of three forms: null for a field never set, a plain string when the
// field has a value, or else an object with its text and length. Separators and line ends are the
// caller's.
void AppendField(std::string& out, const char* name, std::span<const std::uint8_t> field,
                 const std::optional<Text>& value, const char* indent) {
  out += indent;
  out += '"';
  out += name;
  out += "\": ";
  if (IsNeverSet(field)) {
    out += "null";
    return;
  }
  if (value) {
    out += '"';
    AppendJsonText(out, *value);
    out += '"';
    return;
  }
  out += "{\"text\": \"";
  // The first two bytes stay out of the text; all the others go in, whatever length the field
  // claims, and that length is written beside them.
  const auto text = field.subspan(2);
  AppendJsonText(out, Text(text.begin(), text.end()));
  out += "\", \"length\": ";
  out += std::to_string(CountedLength(field));
  out += '}';
}

// Starts with a comma, so another key must already stand before it in the object.
void AppendShape(std::string& out, const char* name, const std::optional<FileShape>& shape) {
  out += ",\n  \"";
  out += name;
  out += "\": ";
  if (!shape) {
    out += "null";
    return;
  }
  out += "{\"length\": ";
  out += std::to_string(shape->length);
  // An empty tail leaves the key out.
  if (!shape->tail.empty()) {
    out += ", \"tail\": \"";
    AppendJsonText(out, shape->tail);
    out += '"';
  }
  out += '}';
}

}  // namespace

void AppendDocument(std::string& out, const SiteRecord* site, const std::vector<NodeEntry>& nodes,
                    const DocumentFiles* files) {
  out += "{\n  \"site\": ";
  if (site == nullptr) {
    out += "null";
  } else {
    out += "{\n";
    for (int i = 0; i < kSiteFieldCount; ++i) {
      const auto field = static_cast<SiteField>(i);
      AppendField(out, NameOf(field), site->Field(field), SiteFieldValue(*site, field), "    ");
      out += i + 1 < kSiteFieldCount ? ",\n" : "\n";
    }
    out += "  }";
  }
  out += ",\n  \"nodes\": [";
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    out += n == 0 ? "\n" : ",\n";
    out += "    {\n      \"node\": ";
    out += std::to_string(nodes[n].node);
    // Each entry's pointer must be set and its record must outlive this call. Entries are written
    // in the order given, without sorting.
    const NodeConfig& record = *nodes[n].record;
    for (int i = 0; i < kNodeFieldCount; ++i) {
      const auto field = static_cast<NodeField>(i);
      // The "node" key always comes first, so each field can put its comma before itself.
      out += ",\n";
      AppendField(out, NameOf(field), record.Field(field), NodeFieldValue(record, field), "      ");
    }
    out += "\n    }";
  }
  out += nodes.empty() ? "]" : "\n  ]";
  // The two keys are written together or not at all, as ShapeProblem demands of a document it
  // checks.
  if (files != nullptr) {
    AppendShape(out, "site_file", files->site_file);
    AppendShape(out, "node_file", files->node_file);
  }
  out += "\n}\n";
}

}  // namespace dacfg::tool
