// SPDX-License-Identifier: MIT
#include "tool/document_syntax.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/utf8.hpp"

namespace dacfg::tool {

namespace {

// Compares characters directly, so the locale has no say and bytes from 0x80 up are simply no
// digits, even where char is signed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The four hex digits of a \u escape whose 'u' is at `u`, if they are there.
std::optional<unsigned> HexEscape(std::string_view doc, std::size_t u) {
  unsigned value = 0;
  for (std::size_t i = u + 1; i <= u + 4; ++i) {
    // The bound is tested for each digit, so an escape cut off by the end of the document gives
    // nullopt instead of a read past it.
    if (i >= doc.size() || !IsHex(doc[i])) return std::nullopt;
    const char c = doc[i];
    // Setting bit 0x20 turns a capital into its small letter, so 'A' and 'a' both give 10. For
    // "00e9" the value goes 0, 0, 14, 233.
    value = value * 16 + static_cast<unsigned>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

std::string Hex4(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
  return out;
}

// What the grammar wants at each Want (in its order), when something else
// stands there.
constexpr std::array<const char*, 10> kExpected = {
    "a document starts with '{'",     "a key in double quotes or '}' was expected",
    "a value or ']' was expected",    "':' was expected after the key",
    "a value was expected after ':'", "',' or '}' was expected",
    "',' or ']' was expected",        "a key in double quotes was expected after ','",
    "a value was expected after ','", "text after the end of the document",
};

}  // namespace

DocumentPlace PlaceOf(std::string_view doc, std::size_t offset) {
  offset = std::min(offset, doc.size());
  const std::string_view before = doc.substr(0, offset);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start =
      before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return {line, offset - line_start + 1};
}

void JsonSyntax::Opened(std::size_t end, bool list) {
  lists_.push_back(list);
  after_ = After::kOpening;
  end_ = end;
}

void JsonSyntax::Key(std::size_t end) {
  after_ = After::kKey;
  end_ = end;
}

void JsonSyntax::Value(std::size_t end) {
  // Must come before after_ and end_ change, since Next works from the token noted before this
  // value.
  const std::size_t start = Next();
  // The parser reads one byte past a number to see that it has ended.
  const bool number = start < doc_.size() && (doc_[start] == '-' || IsDigit(doc_[start]));
  // In "[12,3]" the number starts at 1 and ends at 3, where the ',' stands. Taking the parser's
  // end, one byte further, would step over that comma and make Ahead ask for one.
  end_ = number ? NumberEnd(start) : end;
  after_ = After::kValue;
}

void JsonSyntax::Closed(std::size_t end) {
  // The bracket and what it held now count as one finished value of the bracket around it. Once
  // the last one is popped, Ahead expects nothing more.
  if (!lists_.empty()) lists_.pop_back();
  after_ = After::kValue;
  end_ = end;
}

std::size_t JsonSyntax::SkipBlanks(std::size_t at) const {
  while (at < doc_.size() &&
         (doc_[at] == ' ' || doc_[at] == '\t' || doc_[at] == '\n' || doc_[at] == '\r')) {
    ++at;
  }
  return at;
}

// The end of the JSON number that starts at `start`:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
std::size_t JsonSyntax::NumberEnd(std::size_t start) const {
  std::size_t at = start;
  const auto digits = [&] {
    while (at < doc_.size() && IsDigit(doc_[at])) ++at;
  };
  if (at < doc_.size() && doc_[at] == '-') ++at;
  if (at < doc_.size() && doc_[at] == '0') {
    ++at;
  } else {
    digits();
  }
  if (at + 1 < doc_.size() && doc_[at] == '.' && IsDigit(doc_[at + 1])) {
    ++at;
    digits();
  }
  if (at < doc_.size() && (doc_[at] == 'e' || doc_[at] == 'E')) {
    // The exponent is tried on a position of its own, and `at` moves only once a digit is found,
    // so an 'e' without digits stays outside the number.
    std::size_t exponent = at + 1;
    if (exponent < doc_.size() && (doc_[exponent] == '+' || doc_[exponent] == '-')) ++exponent;
    if (exponent < doc_.size() && IsDigit(doc_[exponent])) {
      at = exponent;
      digits();
    }
  }
  return at;
}

// Works out the next token from the last one noted and changes nothing, so it can be asked at any
// time. It steps over one ':' or ',' at most; where that is missing, the place is the byte
// standing in its stead.
JsonSyntax::Place JsonSyntax::Ahead() const {
  const bool list = !lists_.empty() && lists_.back();
  switch (after_) {
    case After::kNothing: {
      // The parser passes over a byte order mark at the start.
      const std::size_t start = doc_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
      return {SkipBlanks(start), Want::kDocument};
    }
    case After::kOpening:
      return {SkipBlanks(end_), list ? Want::kValueOrEndList : Want::kKeyOrEndObject};
    case After::kKey: {
      const std::size_t at = SkipBlanks(end_);
      if (at < doc_.size() && doc_[at] == ':') return {SkipBlanks(at + 1), Want::kValueAfterColon};
      return {at, Want::kColon};
    }
    case After::kValue: {
      const std::size_t at = SkipBlanks(end_);
      if (lists_.empty()) return {at, Want::kNothing};
      if (at < doc_.size() && doc_[at] == ',') {
        return {SkipBlanks(at + 1), list ? Want::kValueAfterComma : Want::kKeyAfterComma};
      }
      return {at, list ? Want::kCommaOrEndList : Want::kCommaOrEndObject};
    }
  }
  return {end_, Want::kNothing};
}

DocumentError JsonSyntax::At(std::size_t offset, const std::string& message) const {
  return DocumentError{PlaceOf(doc_, offset), message};
}

// What is wrong with the string whose opening quote is at `quote`.
DocumentError JsonSyntax::StringFailure(std::size_t quote) const {
  std::size_t at = quote + 1;
  while (at < doc_.size()) {
    const auto byte = static_cast<std::uint8_t>(doc_[at]);
    if (byte == '"') break;
    if (byte == '\n' || byte == '\r') return At(quote, "a string is not closed on its line");
    if (byte < 0x20) {
      return At(at, "control byte " + std::to_string(byte) + " in a string: JSON writes it " +
                        Hex4(byte));
    }
    if (byte >= 0x80) {
      const Utf8Char c = DecodeUtf8(doc_.substr(at));
      if (c.kind != Utf8Char::Kind::kCharacter) return At(at, "invalid UTF-8 in a string");
      at += c.length;
      continue;
    }
    if (byte != '\\') {
      ++at;
      continue;
    }
    if (at + 1 >= doc_.size()) break;
    const char escaped = doc_[at + 1];
    if (std::string_view("\"\\/bfnrt").find(escaped) != std::string_view::npos) {
      at += 2;
      continue;
    }
    if (escaped != 'u') {
      return At(at,
                "a backslash that starts no escape (JSON has \\\" \\\\ \\/ \\b \\f \\n \\r \\t "
                "and \\u with four hex digits)");
    }
    const std::optional<unsigned> code = HexEscape(doc_, at + 1);
    if (!code) return At(at, "\\u needs four hex digits");
    // A low half is refused here because a proper pair is passed over whole below, so one met at
    // this point has no high half before it.
    if (*code >= 0xDC00 && *code <= 0xDFFF) {
      return At(at, Hex4(*code) + " ends a surrogate pair that nothing starts");
    }
    if (*code >= 0xD800 && *code <= 0xDBFF) {
      const std::optional<unsigned> low =
          at + 7 < doc_.size() && doc_[at + 6] == '\\' && doc_[at + 7] == 'u'
              ? HexEscape(doc_, at + 7)
              : std::nullopt;
      if (!low || *low < 0xDC00 || *low > 0xDFFF) {
        return At(at, Hex4(*code) + " starts a surrogate pair: \\uDC00 to \\uDFFF must follow");
      }
      at += 12;
      continue;
    }
    at += 6;
  }
  if (at >= doc_.size()) return At(quote, "a string is not closed");
  // The string is whole: what the parser stopped at is the grammar's.
  return At(quote, "a string cannot stand here");
}

DocumentError JsonSyntax::Failure(std::size_t read) const {
  const auto [at, want] = Ahead();
  // The parser stops at the byte that does not fit, at the latest: past it
  // these notes have lost their way.
  const std::size_t stopped = std::min(read > 0 ? read - 1 : 0, doc_.size());
  if (at > stopped) return At(stopped, "the document is not JSON here");
  const bool object = !lists_.empty() && !lists_.back();
  if (at >= doc_.size()) {
    if (want == Want::kDocument) return At(at, "the document is empty");
    return At(doc_.size(), std::string("unexpected end of the document inside ") +
                               (object ? "an object" : "a list"));
  }
  const char c = doc_[at];
  const bool value_wanted = want == Want::kDocument || want == Want::kValueOrEndList ||
                            want == Want::kValueAfterColon || want == Want::kValueAfterComma;
  const bool key_wanted = want == Want::kKeyOrEndObject || want == Want::kKeyAfterComma;
  // A quote is the right start for a key or a value, so the fault must be looked for within the
  // string.
  if ((value_wanted || key_wanted) && c == '"') return StringFailure(at);
  if (value_wanted && (c == '-' || IsDigit(c))) {
    return At(at, "a number is not written as JSON writes one (such as -12, 3.5 or 1e3)");
  }
  // Want's value is the index, so kExpected must keep the enum's order. In "[1,]" the token after
  // the comma is ']' at offset 3, which gives "a value was expected after ','".
  std::string message = kExpected[static_cast<std::size_t>(want)];
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
  if ((want != Want::kDocument && (value_wanted || key_wanted)) && letter)
    message += " (text goes in double quotes)";
  if (c == '/') message += " (JSON has no comments)";
  if (c == '\0') message += ", not a NUL byte";
  return At(at, message);
}

}  // namespace dacfg::tool
