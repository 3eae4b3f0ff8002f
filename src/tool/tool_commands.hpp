// SPDX-License-Identifier: MIT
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
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"
#include "files/record_file.hpp"
#include "records/node_config.hpp"
#include "records/site_config.hpp"

namespace dacfg::tool {

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusRefused = 1;  // a refused value or document, a fault found, a lock
inline constexpr int kStatusUsage = 2;

// A file operation failed: the program's error code and the file's name.
// what() is "FILE: message".
struct FileFailure : Error {
  FileFailure(std::string failed_file, ErrorCode error)
      : Error(error),
        file(std::move(failed_file)),
        code(error),
        what_(file + ": " + ErrorMessageOf(code)) {}
  const char* what() const noexcept override { return what_.c_str(); }

  std::string file;
  ErrorCode code;

 private:
  std::string what_;
};

// A command refused before it did anything (a file locked too long); the
// message without "dacfg-tool: ". Exit status kStatusRefused.
struct Refusal : Error {
  explicit Refusal(std::string text) : message(std::move(text)) {}
  const char* what() const noexcept override { return message.c_str(); }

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

// A pattern for a field of each copy: "{n}" is the copy's node number,
// "{{" and "}}" are braces.
struct FieldPattern {
  NodeField field;
  std::string pattern;
};
// What is wrong with a pattern: a brace that is none of these, named by its
// place; empty for a pattern that expands.
std::string PatternProblem(std::string_view pattern);
// The pattern for node n; nothing when PatternProblem names a fault.
std::optional<std::string> ExpandPattern(std::string_view pattern, int n);

enum class ImportMode {
  kMerge,    // the records and fields the document gives; the rest as it is
  kReplace,  // the files become what the document says, and nothing else
};

// Whether a value from the command line may hold a character that is stored
// as a control byte (1 to 31, 127): in the door's files such a byte acts as
// a control, so it is refused unless asked for.
enum class ControlBytes { kRefused, kAllowed };

// "SOH" for byte 1, ... "US" for 31, "DEL" for 127, "NUL" for 0.
const char* ControlByteName(std::uint8_t byte);

// "1 byte", "0 bytes", "N bytes".
std::string ByteCount(std::int64_t n);

// Each gives the exit status; file failures throw FileFailure.
// show: every record, or with `nodes` those node records alone.
int Show(RecordFiles& files, Output& output, std::optional<NodeRange> nodes = std::nullopt);
int Check(RecordFiles& files, Output& output);
// get: the field's text as show gives it, and a newline; nothing for a
// field never set (a site file without a record, a node past the end).
int GetSite(RecordFiles& files, SiteField field, Output& output);
int GetNode(RecordFiles& files, std::int16_t node, NodeField field, Output& output);
int Export(RecordFiles& files, Output& output);
// The JSON Schema of the document export writes and import reads.
int Schema(Output& output);
// `source` names the document in messages ("FILE:LINE:COLUMN: ...").
int Import(RecordFiles& files, std::string_view json, Output& output,
           ImportMode mode = ImportMode::kMerge, std::string_view source = "<stdin>");
int SetSite(RecordFiles& files, SiteField field, std::string_view utf8_value, Output& output,
            ControlBytes control = ControlBytes::kRefused);
int SetNode(RecordFiles& files, std::int16_t node, NodeField field, std::string_view utf8_value,
            Output& output, ControlBytes control = ControlBytes::kRefused);
// Copies node `from`'s record to each node of `to`, but for the drop file:
// each copy keeps its own, so that no two nodes share one, unless a pattern
// gives it. Each copy's fields with a pattern become the pattern for its
// number, stored by the field's rule. A drop file pattern without "{n}" is
// refused for more than one copy: the nodes would share one drop file.
int CopyNode(RecordFiles& files, std::int16_t from, NodeRange to,
             const std::vector<FieldPattern>& patterns, Output& output,
             ControlBytes control = ControlBytes::kRefused);

}  // namespace dacfg::tool
