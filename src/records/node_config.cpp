// SPDX-License-Identifier: MIT
#include "records/node_config.hpp"

#include "files/counted_field.hpp"

namespace dacfg {

namespace {

// Treats a node record as seven equal fields found by index alone, 7 x 42 = 294 bytes, and moves
// whole records to and from the node file. SetNodeField and NodeFieldValue are counterparts: the
// second accepts only bytes the first could have written. The file must be open before records are
// read or written.
std::size_t FieldOffset(NodeField field) {
  return static_cast<std::size_t>(field) * static_cast<std::size_t>(kNodeFieldSize);
}

}  // namespace

std::span<std::uint8_t, kNodeFieldSize> NodeConfig::Field(NodeField field) {
  return std::span(bytes).subspan(FieldOffset(field)).first<kNodeFieldSize>();
}

std::span<const std::uint8_t, kNodeFieldSize> NodeConfig::Field(NodeField field) const {
  return std::span(bytes).subspan(FieldOffset(field)).first<kNodeFieldSize>();
}

Text NodeFieldDisplayText(const NodeConfig& record, NodeField field) {
  return LoadFixedText(record.Field(field).subspan(2));
}

Text NodeFieldEditText(const NodeConfig& record, NodeField field) {
  return ReadCountedText(record.Field(field));
}

void SetNodeField(NodeConfig& record, NodeField field, const Text& entered) {
  const Text stored = field == NodeField::kDropFile ? UpperCase(entered) : entered;
  // A 50-character entry stores 40 bytes but a length word of 50, which CheckNodeRecord reports as
  // kLengthBeyondWidth.
  WriteCountedText(record.Field(field), stored, TextLength(entered));
}

std::int16_t NodeFieldLength(const NodeConfig& record, NodeField field) {
  return CountedLength(record.Field(field));
}

std::optional<Text> NodeFieldValue(const NodeConfig& record, NodeField field) {
  std::optional<Text> value = CountedFieldValue(record.Field(field));
  // Storing would turn these letters into capitals, so no entered text gives back these bytes.
  if (value && field == NodeField::kDropFile && UpperCase(*value) != *value) return std::nullopt;
  return value;
}

void OpenNodeFile(RecordFiles& files) {
  // Frees kNodeFile when it is still open from an earlier visit; the site file is closed too.
  files.CloseAllFiles();
  files.OpenRecordFile(kNodeFile, kNodeFileName, kNodeRecordLength);
}

void ReadNodeConfig(RecordFiles& files, std::int16_t node, NodeConfig& record, int file_number) {
  files.ReadRecord(file_number, node, record.bytes);
}

void WriteNodeConfig(RecordFiles& files, std::int16_t node, const NodeConfig& record,
                     int file_number) {
  files.WriteRecord(file_number, node, record.bytes);
}

}  // namespace dacfg
