// SPDX-License-Identifier: MIT
// The node records of "Node.cfg": one 294-byte NodeConfig record per BBS node
// (record n for node n, 1 to 255), seven counted texts of 40 bytes each: the
// drop file path and name, then the X-, Y- and Z-modem send and the X-, Y- and
// Z-modem receive command lines. The door program reads this file, so the
// layout is fixed to the byte. The command lines are only stored, never run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/text.hpp"
#include "files/record_file.hpp"
#include "records/file_numbers.hpp"

namespace dacfg {

inline constexpr const char* kNodeFileName = "Node.cfg";
inline constexpr int kNodeRecordLength = 294;
inline constexpr int kNodeFieldCount = 7;
inline constexpr int kNodeTextWidth = 40;
inline constexpr int kNodeFieldSize = 2 + kNodeTextWidth;
inline constexpr std::int16_t kFirstNode = 1;
inline constexpr std::int16_t kLastNode = 255;

// The fields in record order; the value is the field's index.
enum class NodeField : int {
  kDropFile = 0,
  kXmodemSend,
  kYmodemSend,
  kZmodemSend,
  kXmodemReceive,
  kYmodemReceive,
  kZmodemReceive,
};

// One record exactly as it lies in the file.
struct NodeConfig {
  std::array<std::uint8_t, kNodeRecordLength> bytes{};

  // The 42 bytes of a field: the length word, then the 40 text bytes.
  std::span<std::uint8_t, kNodeFieldSize> Field(NodeField field);
  std::span<const std::uint8_t, kNodeFieldSize> Field(NodeField field) const;
};

// All 40 text bytes of the field, as the screen shows them (the length word is
// not used; a never-written field is 40 NULs).
Text NodeFieldDisplayText(const NodeConfig& record, NodeField field);
// The first n text bytes, n being the stored length: what the line editor is
// offered. A negative length word is fatal "Illegal function call".
Text NodeFieldEditText(const NodeConfig& record, NodeField field);
// Stores an entered text: its first 40 bytes blank-filled (the drop file
// upper-cased), the length word set to the length of the whole entered text.
void SetNodeField(NodeConfig& record, NodeField field, const Text& entered);
// The stored length word, as a signed 16-bit value.
std::int16_t NodeFieldLength(const NodeConfig& record, NodeField field);
// The entered text whose storing by SetNodeField gives exactly the field's
// bytes: a length of 0 to 40, blanks past it, and for the drop file no
// letter a to z (the screen stores it in capitals). Empty when no text of up
// to 40 characters does.
std::optional<Text> NodeFieldValue(const NodeConfig& record, NodeField field);

// Closes every file, then opens "Node.cfg" (created empty when missing) as
// record file kNodeFile with 294-byte records. It stays open until the next
// closing of all files.
void OpenNodeFile(RecordFiles& files);
// Record `node` of the open node file; bytes beyond the end read as zeros.
void ReadNodeConfig(RecordFiles& files, std::int16_t node, NodeConfig& record,
                    int file_number = kNodeFile);
// Writes the whole record at (node - 1) x 294, growing the file as needed.
void WriteNodeConfig(RecordFiles& files, std::int16_t node, const NodeConfig& record,
                     int file_number = kNodeFile);

}  // namespace dacfg
