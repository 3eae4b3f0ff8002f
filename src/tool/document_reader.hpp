// SPDX-License-Identifier: MIT
// Reads the JSON form of the two files (document_fields.hpp):
//   {"site": {...} or null, "nodes": [{"node": N, ...}, ...]}
// in one pass, checking all of it. A "$schema" string beside them, for an
// editor that validates by it, is taken and left aside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "tool/document_fields.hpp"

namespace dacfg::tool {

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
  // "site_file" and "node_file": null for a file that does not exist, or
  // its length and tail (FileShape), as an export gives them.
  bool gives_site_file = false;
  std::optional<FileShape> site_file;
  bool gives_node_file = false;
  std::optional<FileShape> node_file;
};

// The longest file a document may describe (1 TiB).
inline constexpr std::int64_t kMaxFileLength = std::int64_t{1} << 40;

// No export reaches this size (255 nodes of seven fields of 40 escaped
// bytes are about 550 kB, and two tails of kMaxTailBytes escaped at most 6
// bytes each about 800 kB more): a larger document is refused before it is
// read.
inline constexpr std::size_t kMaxDocumentBytes = 2 * 1024 * 1024;

// Where in a document: the line and the column, both from 1, the column in
// bytes.
struct DocumentPlace {
  std::size_t line = 0;
  std::size_t column = 0;
};

// Why a document is refused: at a place, or (line 0) the document as a
// whole. what() is "LINE:COLUMN: message", or the message alone.
struct DocumentError : Error {
  explicit DocumentError(std::string text) : message(std::move(text)), what_(message) {}
  DocumentError(DocumentPlace at, std::string text)
      : place(at),
        message(std::move(text)),
        what_(std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + message) {}
  const char* what() const noexcept override { return what_.c_str(); }

  DocumentPlace place;
  std::string message;

 private:
  std::string what_;
};

// Parses and checks all of a document in one pass; throws DocumentError
// naming the line and column, the node and the field of the first problem.
Document ParseDocument(std::string_view json);

}  // namespace dacfg::tool
