// SPDX-License-Identifier: MIT
// The JSON form of the two files:
//   {"site": {...} or null, "nodes": [{"node": N, ...}, ...]}
// A field is null when it was never set (a length of 0 and NUL bytes, as a
// record past the end of its file reads), a string when its bytes are
// exactly what storing that value by the screen's rules gives, otherwise
// {"text": all text bytes, "length": the length word}, so every byte the
// program and the door use is carried.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "records/node_config.hpp"
#include "records/site_config.hpp"

namespace dacfg::tool {

inline constexpr std::array<const char*, kSiteFieldCount> kSiteFieldNames = {
    "bbs_name", "sysop_first_name", "sysop_last_name", "upload_toggle"};
inline constexpr std::array<const char*, kNodeFieldCount> kNodeFieldNames = {
    "drop_file",      "xmodem_send",    "ymodem_send",   "zmodem_send",
    "xmodem_receive", "ymodem_receive", "zmodem_receive"};

const char* NameOf(SiteField field);
const char* NameOf(NodeField field);
std::optional<SiteField> SiteFieldNamed(std::string_view name);
std::optional<NodeField> NodeFieldNamed(std::string_view name);

// One field's value from a document or the command line.
struct FieldValue {
  enum class Form {
    kValue,     // stored by the screen's rules
    kExact,     // the object form: text and length stored as they stand
    kNeverSet,  // null: a length of 0 and NUL bytes
  };
  Form form = Form::kValue;
  Text text;  // code page 437 bytes
  std::int16_t length = 0;
};

struct SiteValues {
  std::array<std::optional<FieldValue>, kSiteFieldCount> fields;
};

struct NodeValues {
  std::int16_t node = 0;
  std::array<std::optional<FieldValue>, kNodeFieldCount> fields;
};

// A document that passed every check. Fields it leaves out keep their bytes
// (in a merge; a replace starts from never-set fields).
struct Document {
  bool gives_site = false;         // the "site" key is there (an object or null)
  std::optional<SiteValues> site;  // absent or null: the site record is not touched
  bool gives_nodes = false;        // the "nodes" key is there
  std::vector<NodeValues> nodes;   // in document order
};

// No export reaches this size (255 nodes of seven fields of 40 escaped
// bytes are about 550 kB): a larger document is refused before it is read.
inline constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// Why a document or a value is refused.
struct DocumentError : Error {
  explicit DocumentError(std::string text) : message(std::move(text)) {}
  const char* what() const noexcept override { return message.c_str(); }

  std::string message;
};

// Parses and checks all of a document in one pass; throws DocumentError
// naming the line and column, the node and the field of the first problem.
Document ParseDocument(std::string_view json);

// Why the screen's rules cannot store `value` (code page 437 bytes) in the
// field; empty when they can.
std::string SiteValueProblem(SiteField field, const Text& value);
std::string NodeValueProblem(NodeField field, const Text& value);

// Stores a checked value into the record.
void ApplyValue(SiteRecord& record, SiteField field, const FieldValue& value);
void ApplyValue(NodeConfig& record, NodeField field, const FieldValue& value);

// Appends the document of the site record (null when there is none) and of
// the node records, in node order.
struct NodeEntry {
  std::int16_t node;
  const NodeConfig* record;
};
void AppendDocument(std::string& out, const SiteRecord* site, const std::vector<NodeEntry>& nodes);

}  // namespace dacfg::tool
