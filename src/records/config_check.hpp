// SPDX-License-Identifier: MIT
// What the program would make of the two files: the faults that end it
// (found by running its own code on the bytes) and the oddities it
// tolerates. Nothing here ends the program.
#pragma once

#include <cstdint>
#include <vector>

#include "base/fatal_error.hpp"
#include "records/node_config.hpp"
#include "records/site_config.hpp"

namespace dacfg {

enum class FindingKind {
  kNegativeLength,     // fault: reading the field is "Illegal function call"
  kFileTooLarge,       // fault: counting the site file's records overflows
  kLengthBeyondWidth,  // the text is taken as the whole width
  kNulInText,          // NUL bytes inside the stored length
  kControlByte,        // a control byte (1 to 31, 127) inside the stored length
  kBytesPastLength,    // text bytes past the length that are not blanks
  kLowerCaseDropFile,  // letters a to z in the drop file: the screen stores capitals
  kPartialRecord,      // the file length is not a multiple of the record
  kOddUploadToggle,    // neither YES nor NO: Enter on the toggle leaves it
  kEmptyUploadToggle,  // empty: the screen shows and saves YES, Enter makes it NO
  kUploadToggleCase,   // yes or no not in capitals: Enter on it stores capitals
  kPastLastNode,       // bytes after node 255, which nothing reads
};

struct Finding {
  FindingKind kind;
  // A fault ends the program with `code` (at start-up for the site file,
  // when the field is opened for editing for a node); otherwise a warning.
  bool fault = false;
  ErrorCode code{};
  bool node_file = false;   // in "Node.cfg"; otherwise in "DA.CFG"
  int node = 0;             // the node, 0 for a finding about a whole file
  int field = -1;           // the SiteField or NodeField; -1: the file as a whole
  std::int64_t offset = 0;  // in the file
  // The length word, the file length, or for kControlByte and
  // kBytesPastLength the byte at `offset`.
  std::int64_t value = 0;
};

// The site file of `length` bytes whose record 1 reads as `record` (zero
// bytes past the end, as the program reads it).
std::vector<Finding> CheckSiteFile(std::int64_t length, const SiteRecord& record);
// The node file's length: a partial last record, bytes past node 255.
std::vector<Finding> CheckNodeFileLength(std::int64_t length);
// One node's record as read. A field never set (a length of 0 and NUL
// bytes) is no oddity: every record past the end of the file reads so.
std::vector<Finding> CheckNodeRecord(std::int16_t node, const NodeConfig& record);

// The number of node records a file of `length` bytes holds, a partial last
// one included, at most 255.
int NodeRecordsPresent(std::int64_t length);

}  // namespace dacfg
