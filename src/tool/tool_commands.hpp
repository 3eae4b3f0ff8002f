// The commands of dacfg-tool on "DA.CFG" and "Node.cfg" in the current
// directory. They parse and format; the record layouts, the field rules,
// the checks and the file operations are the records and files layers'.
// show and check are in tool_listing.cpp, the snapshot and the write of the
// changed records in tool_transaction.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fatal_error.hpp"
#include "files/record_file.hpp"
#include "records/node_config.hpp"
#include "records/site_config.hpp"

namespace dacfg::tool {

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusRefused = 1;  // a refused value or document, a fault found, a lock
inline constexpr int kStatusUsage = 2;

// A file operation failed: the program's error code and the file's name.
struct FileFailure {
  std::string file;
  ErrorCode code;
};

// A command refused before it did anything (a file locked too long); the
// message without "dacfg-tool: ". Exit status kStatusRefused.
struct Refusal {
  std::string message;
};

// What a command has to say on standard output and standard error.
struct Output {
  std::string out;
  std::string err;
};

// Nodes A to B (one node when they are equal).
struct NodeRange {
  std::int16_t first;
  std::int16_t last;
};
// "N" or "A-B" with 1 <= A <= B <= 255.
std::optional<NodeRange> ParseNodeRange(std::string_view text);

// Each gives the exit status; file failures throw FileFailure.
int Show(RecordFiles& files, Output& output);
int Check(RecordFiles& files, Output& output);
int Export(RecordFiles& files, Output& output);
int Import(RecordFiles& files, std::string_view json, Output& output);
int SetSite(RecordFiles& files, SiteField field, std::string_view utf8_value, Output& output);
int SetNode(RecordFiles& files, std::int16_t node, NodeField field, std::string_view utf8_value,
            Output& output);
// With a pattern, each copy's drop file becomes the pattern with "{n}"
// replaced by the copy's node number.
int CopyNode(RecordFiles& files, std::int16_t from, NodeRange to,
             const std::optional<std::string>& drop_file_pattern, Output& output);

}  // namespace dacfg::tool
