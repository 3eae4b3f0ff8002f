#include "base/cp437_unicode.hpp"

#include <array>
#include <cstdio>
#include <unordered_map>

#include "base/cp437.hpp"

namespace dacfg::tool {

namespace {

bool IsControl(unsigned b) { return b < 32 || b == 127; }

// The JSON form of every byte.
const std::array<std::string, 256>& JsonForms() {
  static const std::array<std::string, 256> forms = [] {
    std::array<std::string, 256> f;
    for (unsigned b = 0; b < 256; ++b) {
      if (IsControl(b)) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", b);
        f[b] = escape;
      } else if (b == '"') {
        f[b] = "\\\"";
      } else if (b == '\\') {
        f[b] = "\\\\";
      } else {
        f[b] = std::string(kCp437Utf8[b]);
      }
    }
    return f;
  }();
  return forms;
}

// Decodes one UTF-8 character at i; 0xFFFFFFFF when the bytes are not UTF-8.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  constexpr char32_t kInvalid = 0xFFFFFFFF;
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return kInvalid;
  }
  if (i + extra >= s.size()) return kInvalid;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The least value for each length rejects overlong forms: C0 80 decodes to 0, below 0x80.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  i += extra + 1;
  return cp;
}

char32_t CodePointOf(std::string_view utf8) {
  std::size_t i = 0;
  return NextCodePoint(utf8, i);
}

const std::unordered_map<char32_t, unsigned char>& ByteOfCodePoint() {
  static const std::unordered_map<char32_t, unsigned char> table = [] {
    std::unordered_map<char32_t, unsigned char> t;
    for (unsigned b = 1; b < 256; ++b)
      t[CodePointOf(kCp437Utf8[b])] = static_cast<unsigned char>(b);
    t[U' '] = ' ';  // byte 0 also shows as a blank
    for (unsigned b = 0; b < 32; ++b) t[b] = static_cast<unsigned char>(b);
    t[127] = 127;
    return t;
  }();
  return table;
}

}  // namespace

void AppendJsonText(std::string& out, const Text& t) {
  const auto& forms = JsonForms();
  // Through unsigned char, since a plain char may be signed and bytes from 128 up would then index
  // outside the table.
  for (const char c : t) out += forms[static_cast<unsigned char>(c)];
}

void AppendGlyphs(std::string& out, const Text& t) {
  for (const char c : t) out += kCp437Utf8[static_cast<unsigned char>(c)];
}

std::optional<Text> Cp437FromUtf8(std::string_view utf8, std::string* bad) {
  const auto& table = ByteOfCodePoint();
  Text out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp == 0xFFFFFFFF) {
      if (bad != nullptr) *bad = "bytes that are not UTF-8";
      return std::nullopt;
    }
    const auto it = table.find(cp);
    if (it == table.end()) {
      if (bad != nullptr) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
        *bad = code;  // the character itself might be a terminal control
      }
      return std::nullopt;
    }
    out.push_back(static_cast<char>(it->second));
  }
  return out;
}

}  // namespace dacfg::tool
