// SPDX-License-Identifier: MIT
// The schema in the tree against the code that reads documents: the same
// characters, the same fields and widths, and what the tool prints.
#include "tool/document_schema.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "base/cp437.hpp"
#include "tool/document_fields.hpp"
#include "tool/tool_commands.hpp"

namespace dacfg::tool {
namespace {

using Json = nlohmann::json;

std::string Utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The characters of a pattern "^[...]*$" made of \uXXXX and \uXXXX-\uXXXX.
std::set<char32_t> ClassOf(const std::string& pattern) {
  std::set<char32_t> out;
  EXPECT_EQ(pattern.substr(0, 2), "^[");
  EXPECT_EQ(pattern.substr(pattern.size() - 3), "]*$");
  const std::string body = pattern.substr(2, pattern.size() - 5);
  const auto code = [&](std::size_t at) {
    EXPECT_EQ(body.substr(at, 2), "\\u") << at;
    return static_cast<char32_t>(std::stoul(body.substr(at + 2, 4), nullptr, 16));
  };
  for (std::size_t at = 0; at < body.size();) {
    const char32_t first = code(at);
    at += 6;
    char32_t last = first;
    if (at < body.size() && body[at] == '-') {
      last = code(at + 1);
      at += 7;
    }
    for (char32_t c = first; c <= last; ++c) out.insert(c);
  }
  return out;
}

TEST(DocumentSchema, TakesTheCharactersAndFieldsTheToolTakes) {
  const Json schema = Json::parse(kDocumentSchema);
  EXPECT_EQ(schema["$schema"], "https://json-schema.org/draft/2020-12/schema");
  const Json& defs = schema["$defs"];
  // Texts: exactly the characters that have a byte in code page 437.
  std::set<char32_t> accepted;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (Cp437FromUtf8(Utf8Of(cp))) accepted.insert(cp);
  }
  // The glyphs of bytes 1 to 255 (byte 0 shows as the blank of 32), and the
  // 33 controls as themselves.
  EXPECT_EQ(accepted.size(), 255u + 33u);
  for (const char* text : {"text40", "text3"}) {
    EXPECT_EQ(ClassOf(defs[text]["pattern"].get<std::string>()), accepted) << text;
  }
  EXPECT_EQ(defs["text40"]["maxLength"], kNodeTextWidth);
  EXPECT_EQ(defs["text3"]["maxLength"], kUploadToggleWidth);
  // The fields, in the order the export writes them; nothing else.
  std::vector<std::string> site;
  for (const auto& [name, value] : defs["site"]["properties"].items()) site.push_back(name);
  std::vector<std::string> node;
  for (const auto& [name, value] : defs["node"]["properties"].items()) node.push_back(name);
  std::sort(site.begin(), site.end());
  std::sort(node.begin(), node.end());
  std::vector<std::string> site_names(kSiteFieldNames.begin(), kSiteFieldNames.end());
  std::vector<std::string> node_names(kNodeFieldNames.begin(), kNodeFieldNames.end());
  node_names.push_back("node");
  std::sort(site_names.begin(), site_names.end());
  std::sort(node_names.begin(), node_names.end());
  EXPECT_EQ(site, site_names);
  EXPECT_EQ(node, node_names);
  for (const char* object : {"site", "node", "exact40", "exact3"}) {
    EXPECT_EQ(defs[object]["additionalProperties"], false) << object;
  }
  EXPECT_EQ(schema["additionalProperties"], false);
  EXPECT_EQ(defs["node"]["properties"]["node"]["minimum"], kFirstNode);
  EXPECT_EQ(defs["node"]["properties"]["node"]["maximum"], kLastNode);

  Output output;
  EXPECT_EQ(Schema(output), kStatusOk);
  EXPECT_EQ(output.out, kDocumentSchema);
}

}  // namespace
}  // namespace dacfg::tool
