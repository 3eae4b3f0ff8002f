// SPDX-License-Identifier: MIT
// The fields of the JSON form of the two files, as the document's reader and
// writer and the commands name them, and a field's value as a document or
// the command line gives it.
//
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

// What a file is beyond its records, as an export gives it so that a
// replace gives back the file's bytes: its length, and the bytes no record
// holds (the tail: DA.CFG's after its record, or all of them when it holds
// none; Node.cfg's past node 255).
struct FileShape {
  std::int64_t length = 0;
  Text tail;
};

// An export carries at most this much of each file's tail.
inline constexpr std::size_t kMaxTailBytes = 64 * 1024;
// Where Node.cfg's tail starts: after node 255.
inline constexpr std::int64_t kNodeTailStart = std::int64_t{kLastNode} * kNodeRecordLength;
// Whether DA.CFG of `length` bytes holds a record (from half a record on),
// and where its tail starts.
inline bool SiteFileHoldsRecord(std::int64_t length) { return length * 2 > kSiteRecordLength; }
inline std::int64_t SiteTailStart(std::int64_t length) {
  return SiteFileHoldsRecord(length) ? kSiteRecordLength : 0;
}
// The bytes of a tail that starts at `start` in a file of `length` bytes.
inline std::int64_t TailSize(std::int64_t length, std::int64_t start) {
  return length > start ? length - start : 0;
}

// Why the screen's rules cannot store `value` (code page 437 bytes) in the
// field; empty when they can.
std::string SiteValueProblem(SiteField field, const Text& value);
std::string NodeValueProblem(NodeField field, const Text& value);

// Stores a checked value into the record.
void ApplyValue(SiteRecord& record, SiteField field, const FieldValue& value);
void ApplyValue(NodeConfig& record, NodeField field, const FieldValue& value);

}  // namespace dacfg::tool
