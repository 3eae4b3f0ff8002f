// SPDX-License-Identifier: MIT
// Where a document stops being JSON, and what was expected there, in the
// tool's own words. The document reader notes each bracket, key and value
// the JSON parser reports; when the parser gives up, the bytes after the
// last of them show what the grammar wanted and what stands there instead.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tool/document_reader.hpp"

namespace dacfg::tool {

// The line and column of the byte at `offset` (from 0) of `doc`; the end of
// the document when `offset` is past it.
DocumentPlace PlaceOf(std::string_view doc, std::size_t offset);

class JsonSyntax {
 public:
  explicit JsonSyntax(std::string_view doc) : doc_(doc) {}

  // Where the token after the last one noted starts: past blanks, and past
  // the ':' after a key or the ',' after a value. The parser's next event
  // is about the token there.
  std::size_t Next() const { return Ahead().at; }

  // The parser has read up to `end` (the offset just past what it read):
  void Opened(std::size_t end, bool list);  // '{', or '[' for a list
  void Key(std::size_t end);                // an object's key
  void Value(std::size_t end);              // a string, number, true, false or null
  void Closed(std::size_t end);             // '}' or ']'

  // Why the parser gave up after reading `read` bytes (one more than the
  // document when it met the end): the place and the problem.
  DocumentError Failure(std::size_t read) const;

 private:
  enum class Want {
    kDocument,          // nothing read yet
    kKeyOrEndObject,    // after '{'
    kValueOrEndList,    // after '['
    kColon,             // after a key
    kValueAfterColon,   // after a key's ':'
    kCommaOrEndObject,  // after a value in an object
    kCommaOrEndList,    // after a value in a list
    kKeyAfterComma,     // after ',' in an object
    kValueAfterComma,   // after ',' in a list
    kNothing,           // after the document's closing '}'
  };
  struct Place {
    std::size_t at;
    Want want;
  };
  enum class After { kNothing, kOpening, kKey, kValue };

  Place Ahead() const;
  std::size_t SkipBlanks(std::size_t at) const;
  std::size_t NumberEnd(std::size_t start) const;
  DocumentError At(std::size_t offset, const std::string& message) const;
  DocumentError StringFailure(std::size_t quote) const;

  std::string_view doc_;
  std::vector<bool> lists_;  // the brackets open: true for '['
  After after_ = After::kNothing;
  std::size_t end_ = 0;  // just past the last token noted
};

}  // namespace dacfg::tool
