// SPDX-License-Identifier: MIT
// A document that is not JSON is refused at the token that breaks it, in the
// tool's words, whatever the JSON library's version says.
#include "tool/document_syntax.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tool/document_reader.hpp"

namespace dacfg::tool {
namespace {

// Feeds ParseDocument small byte strings and compares the outcome as text. Refusal turns a thrown
// DocumentError into its message and a normal return into the word "taken", so broken and
// well-formed documents share one table shape. The first test holds input that breaks the grammar,
// a number, a string or an escape; the second holds near neighbours of those breaks that parse.
// Lines and columns count from 1 and columns count bytes: a lone three-byte mark puts the end of
// the document at 1:4.
struct Case {
  std::string json;
  std::string message;  // LINE:COLUMN: message
};

// Only a DocumentError becomes text here. An exception of another type leaves this helper and
// fails the test, so a library error that slips through untranslated is noticed.
std::string Refusal(const std::string& json) {
  try {
    // The parsed result is dropped; these tests look only at whether the parse ends normally and
    // at what it says when it does not.
    ParseDocument(json);
  } catch (const DocumentError& e) {
    return e.what();
  }
  return "taken";
}

// The position is where the offending token starts, not where reading stopped: "tru" is reported
// at column 10, its first letter. Inside a string it is the offending byte or backslash, and for a
// string left open it is the opening quote.
TEST(DocumentSyntax, EachBreakIsNamedAtItsToken) {
  const std::string after_comma = "a key in double quotes was expected after ','";
  // The two cases with a NUL byte pass an explicit length, because a std::string made from a bare
  // literal would end at the NUL. The first is 11 bytes: nine up to the blank after the colon, the
  // NUL, and the closing brace.
  const Case cases[] = {
      // Nothing there, or the end too soon.
      {"", "1:1: the document is empty"},
      {" \n\t\r\n ", "3:2: the document is empty"},
      {"\xEF\xBB\xBF", "1:4: the document is empty"},
      {"{", "1:2: unexpected end of the document inside an object"},
      {"{\"site\"", "1:8: unexpected end of the document inside an object"},
      {"{\"site\": ", "1:10: unexpected end of the document inside an object"},
      {"{\"nodes\": [\n  {\"node\": 1},\n", "3:1: unexpected end of the document inside a list"},
      // The grammar between tokens.
      {"x", "1:1: a document starts with '{'"},
      {"{site: null}",
       "1:2: a key in double quotes or '}' was expected (text goes in double quotes)"},
      {"{\"site\" null}", "1:9: ':' was expected after the key"},
      {"{\"site\":}", "1:9: a value was expected after ':'"},
      {"{\"site\": {\"bbs_name\": Hello}}",
       "1:23: a value was expected after ':' (text goes in double quotes)"},
      {"{\"site\": tru}", "1:10: a value was expected after ':' (text goes in double quotes)"},
      {"{\"site\": null \"nodes\": []}", "1:15: ',' or '}' was expected"},
      {"{\"site\": null,}", "1:15: " + after_comma},
      {"{\n  \"site\": null,\n  \"nodes\": [\n    {\"node\": 1,}\n  ]\n}", "4:16: " + after_comma},
      {"{\"nodes\": []", "1:13: unexpected end of the document inside an object"},
      {"{\"nodes\": [{\"node\": 1} {\"node\": 2}]}", "1:24: ',' or ']' was expected"},
      {"{\"nodes\": [{\"node\": 1},]}", "1:24: a value was expected after ','"},
      {"{\"nodes\": [,]}", "1:12: a value or ']' was expected"},
      {"{\"site\": null // none\n}", "1:15: ',' or '}' was expected (JSON has no comments)"},
      {std::string("{\"site\": \0}", 11), "1:10: a value was expected after ':', not a NUL byte"},
      {"{\"site\": null} x", "1:16: text after the end of the document"},
      {"{\"site\": null}\n}", "2:1: text after the end of the document"},
      // A number the parser reads one byte past: "01" is 0, then 1.
      {"{\"site_file\": {\"length\": 01}}", "1:27: ',' or '}' was expected"},
      {"{\"site_file\": {\"length\": 1e}}",
       "1:26: a number is not written as JSON writes one "
       "(such as -12, 3.5 or 1e3)"},
      {"{\"nodes\": [{\"node\": -}]}",
       "1:21: a number is not written as JSON writes one "
       "(such as -12, 3.5 or 1e3)"},
      // Inside a string, a value or a key.
      {"{\"site\": {\"bbs_name\": \"abc}}", "1:23: a string is not closed"},
      {"{\"site\": {\"bbs_name\": \"abc\n\"}}", "1:23: a string is not closed on its line"},
      {"\"\n", "1:1: a string is not closed on its line"},
      {"{\"$schema\": \"x", "1:13: a string is not closed"},
      {"{\"site\": {\"bbs_name\": \"a\x01\"}}",
       "1:25: control byte 1 in a string: JSON writes it \\u0001"},
      {std::string("{\"site\": {\"bbs_name\": \"a\0\"}}", 28),
       "1:25: control byte 0 in a string: JSON writes it \\u0000"},
      {"{\"site\": {\"bbs_name\": \"x\xff\"}}", "1:25: invalid UTF-8 in a string"},
      {"{\"site\": {\"bbs_name\": \"x\xC0\xAF\"}}", "1:25: invalid UTF-8 in a string"},
      {"{\"site\": {\"bbs_name\": \"\xC3\xA9\xC3\"}}", "1:26: invalid UTF-8 in a string"},
      {"{\"site\": {\"bbs_name\": \"\xED\xA0\x80\"}}", "1:24: invalid UTF-8 in a string"},
      {"{\"si\xE2\x82\": null}", "1:5: invalid UTF-8 in a string"},
      {"{\"site\": {\"bbs_name\": \"a\\q\"}}",
       "1:25: a backslash that starts no escape (JSON has \\\" \\\\ \\/ \\b \\f \\n \\r \\t and "
       "\\u with four hex digits)"},
      {"{\"si\\x\": null}",
       "1:5: a backslash that starts no escape (JSON has \\\" \\\\ \\/ \\b \\f \\n \\r \\t and "
       "\\u with four hex digits)"},
      {"{\"site\": {\"bbs_name\": \"\\u12G4\"}}", "1:24: \\u needs four hex digits"},
      {"{\"site\": {\"bbs_name\": \"\\u12", "1:24: \\u needs four hex digits"},
      {"{\"site\": {\"bbs_name\": \"\\uD83D\"}}",
       "1:24: \\uD83D starts a surrogate pair: \\uDC00 to \\uDFFF must follow"},
      {"{\"site\": {\"bbs_name\": \"\\ud83d\\u0041\"}}",
       "1:24: \\uD83D starts a surrogate pair: \\uDC00 to \\uDFFF must follow"},
      {"{\"site\": {\"bbs_name\": \"x\\uDE00\"}}",
       "1:25: \\uDE00 ends a surrogate pair that nothing starts"},
  };
  // The whole message is compared, position included, so a change of wording in the tool shows
  // here; the input is printed to tell the cases apart.
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.json), c.message) << c.json;
}

// The forms next to each break are JSON, and read on.
TEST(DocumentSyntax, TheFormsNextToEachBreakAreRead) {
  // The last case parses as JSON and fails one step later. The escapes D83D and DE00 combine to
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the position is then the value's opening quote,
  // column 23, not a byte inside the string.
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "taken"},
      {" {\"site\" :\tnull ,\r\n\"nodes\":[ ]}\n", "taken"},
      {"{\"site_file\": {\"length\": 0, \"tail\": \"\"}, \"node_file\": null}", "taken"},
      {"{\"site\": {\"bbs_name\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\xC3\xA9\"}}", "taken"},
      {"{\"nodes\": [{\"node\": 1}, {\"node\": 2}]}", "taken"},
      // A pair of escapes is one character, refused for itself.
      {"{\"site\": {\"bbs_name\": \"\\ud83d\\ude00\"}}",
       "1:23: site: bbs_name: U+1F600 is not in code page 437"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.json), c.message) << c.json;
}

}  // namespace
}  // namespace dacfg::tool
