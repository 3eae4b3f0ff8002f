/*
 * Reads site and node settings from JSON and writes records out in the same form. ParseDocument
 * checks the whole text and throws a DocumentError at the first problem, naming the place where it
 * can, so a caller gets a complete Document or none; ApplyValue then puts single values into a
 * record. A field is either a plain string, held to the field's rule, or an object of text and
 * length, stored exactly as given. AppendDocument uses the object form for fields that have no
 * plain value, which lets unusual contents survive a round trip.
 */
#include "tool/config_document.hpp"

#include <nlohmann/json.hpp>
#include <set>

#include "base/cp437.hpp"
#include "files/counted_field.hpp"

namespace dacfg::tool {

namespace {

using Json = nlohmann::json;

// The index found is later cast to the field's enum, so the names must stand in the enum's order.
// No match gives -1.
template <typename Names>
int IndexNamed(const Names& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

[[noreturn]] void Refuse(const std::string& message) { throw DocumentError{message}; }

// The value must already be known to be a string, as get_ref throws the JSON library's own type
// error otherwise. The character that has no code-page byte is named in the message.
Text TextOf(const Json& value, const std::string& key) {
  std::string bad;
  const std::optional<Text> text = Cp437FromUtf8(value.get_ref<const std::string&>(), &bad);
  if (!text) Refuse(key + ": " + bad + " is not in code page 437");
  return *text;
}

// A string, or an object of exactly "text" and "length".
FieldValue FieldValueOf(const Json& value, const std::string& key, std::size_t width) {
  FieldValue out;
  if (value.is_string()) {
    out.text = TextOf(value, key);
    // A plain string leaves without a width check; ParseDocument judges it by the field's own
    // rule.
    return out;
  }
  if (!value.is_object()) Refuse(key + ": a string or an object of \"text\" and \"length\"");
  for (const auto& [name, item] : value.items()) {
    if (name != "text" && name != "length") Refuse(key + "." + name + ": unknown key");
  }
  const auto text = value.find("text");
  if (text == value.end() || !text->is_string()) Refuse(key + ".text: a string is needed");
  const auto found = value.find("length");
  if (found == value.end() || !found->is_number_integer()) {
    Refuse(key + ".length: a whole number is needed");
  }
  const Json& length = *found;
  // The parser keeps non-negative numbers as unsigned, so each kind is compared in its own type.
  // Read as signed, 18446744073709551615 would turn into -1 and pass. A number such as 3.0 is a
  // floating-point value and was refused above.
  const bool fits = length.is_number_unsigned() ? length.get<std::uint64_t>() <= 32767
                                                : length.get<std::int64_t>() >= -32768 &&
                                                      length.get<std::int64_t>() <= 32767;
  if (!fits) Refuse(key + ".length: outside -32768 to 32767");
  out.exact = true;
  out.text = TextOf(*text, key + ".text");
  // Only the text is held to the width. The length need not agree with it: "AB" with length 5 is
  // accepted, because this form describes the stored bytes and not a sensible value.
  if (out.text.size() > width) {
    Refuse(key + ".text: longer than the field's " + std::to_string(width) + " bytes");
  }
  out.length = static_cast<std::int16_t>(length.get<std::int64_t>());
  return out;
}

// Refuses a key that appears twice in one object, which a JSON parser would
// otherwise settle silently by keeping one of them.
struct DuplicateKeys {
  // One set of keys for each object still open, the innermost last. The same name in two different
  // objects, such as "text" in two fields, is therefore no duplicate.
  std::vector<std::set<std::string>> open;
  std::string duplicate;
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case Json::parse_event_t::key:
        // For {"a": 1, "a": 2} the second insert fails and "a" is noted. Only the first duplicate
        // is kept, for the message.
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second &&
            duplicate.empty()) {
          duplicate = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // True keeps the value just parsed; false would drop it from the result. Parsing goes on after
    // a duplicate, and ParseDocument refuses it afterwards.
    return true;
  }
};

std::string ParseMessage(const Json::parse_error& e) {
  // "[json.exception.parse_error.101] parse error at line 2, column 5: ..."
  std::string message = e.what();
  if (const auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
  return message;
}

// The field is the raw storage, two length bytes and then the text, and must hold at least those
// two. With a value the plain form is written, without one the exact form.
void AppendField(std::string& out, const char* name, std::span<const std::uint8_t> field,
                 const std::optional<Text>& value, const char* indent) {
  out += indent;
  out += '"';
  out += name;
  out += "\": ";
  if (value) {
    out += '"';
    AppendJsonText(out, *value);
    out += '"';
    return;
  }
  out += "{\"text\": \"";
  // All the text bytes are written, not just as many as the length claims, so that bytes beyond
  // the length are kept too.
  const auto text = field.subspan(2);
  AppendJsonText(out, Text(text.begin(), text.end()));
  out += "\", \"length\": ";
  out += std::to_string(CountedLength(field));
  out += '}';
}

}  // namespace

// The enum value is used as an index without a check, so it must be one of the named fields.
const char* NameOf(SiteField field) { return kSiteFieldNames[static_cast<std::size_t>(field)]; }
const char* NameOf(NodeField field) { return kNodeFieldNames[static_cast<std::size_t>(field)]; }

std::optional<SiteField> SiteFieldNamed(std::string_view name) {
  const int i = IndexNamed(kSiteFieldNames, name);
  if (i < 0) return std::nullopt;
  return static_cast<SiteField>(i);
}

std::optional<NodeField> NodeFieldNamed(std::string_view name) {
  const int i = IndexNamed(kNodeFieldNames, name);
  if (i < 0) return std::nullopt;
  return static_cast<NodeField>(i);
}

// An empty result means the value is acceptable. The rule gives no reason for a refusal, so it is
// worked out from the field: the toggle has just two values, and for other fields the width is
// reported.
std::string SiteValueProblem(SiteField field, const Text& value) {
  if (SiteFieldRule(field, value)) return {};
  if (field == SiteField::kUploadToggle) return "the upload toggle is YES or NO";
  return "longer than the field's " + std::to_string(kSiteNameWidth) + " characters";
}

// The field itself does not matter, as one width holds for all node fields.
std::string NodeValueProblem(NodeField, const Text& value) {
  if (value.size() <= static_cast<std::size_t>(kNodeTextWidth)) return {};
  return "longer than the field's " + std::to_string(kNodeTextWidth) + " characters";
}

// A plain value must have passed SiteValueProblem first: the rule's result is dereferenced
// unchecked, and a refused value would leave it empty. What is stored is the text the rule
// returns, not the one given. An exact value goes round the rule, with its own length.
void ApplyValue(SiteRecord& record, SiteField field, const FieldValue& value) {
  if (value.exact) {
    WriteCountedText(record.Field(field), value.text, value.length);
  } else {
    StoreSiteField(record, field, *SiteFieldRule(field, value.text));
  }
}

// A plain node value is passed on as it is, so its width must have been checked with
// NodeValueProblem beforehand.
void ApplyValue(NodeConfig& record, NodeField field, const FieldValue& value) {
  if (value.exact) {
    WriteCountedText(record.Field(field), value.text, value.length);
  } else {
    SetNodeField(record, field, value.text);
  }
}

Document ParseDocument(std::string_view json) {
  DuplicateKeys duplicates;
  Json root;
  try {
    // The parser takes its callback by value; the reference wrapper makes it record duplicates in
    // this object rather than in a copy that is thrown away.
    root = Json::parse(json.begin(), json.end(), std::ref(duplicates));
  } catch (const Json::parse_error& e) {
    Refuse(ParseMessage(e));
  }
  // Looked at only after a complete parse, so a syntax error is reported ahead of a duplicate key.
  if (!duplicates.duplicate.empty()) Refuse(duplicates.duplicate + ": key given twice");
  if (!root.is_object()) Refuse("the document is not an object");
  Document doc;
  // The library's objects iterate in the order of their key names, not of the text. With errors in
  // both parts, the one in "nodes" is reported before the one in "site".
  for (const auto& [key, value] : root.items()) {
    if (key == "site") {
      // Null counts as no site given, which is also what AppendDocument writes when it has no site
      // record.
      if (value.is_null()) continue;
      if (!value.is_object()) Refuse("site: an object or null is needed");
      SiteValues site;
      for (const auto& [name, item] : value.items()) {
        const std::string path = "site." + name;
        const std::optional<SiteField> field = SiteFieldNamed(name);
        if (!field) Refuse(path + ": unknown key");
        FieldValue v = FieldValueOf(item, path, static_cast<std::size_t>(SiteFieldWidth(*field)));
        // An exact value skips the field's rule; FieldValueOf has already held its text to the
        // width.
        if (!v.exact) {
          if (const std::string problem = SiteValueProblem(*field, v.text); !problem.empty()) {
            Refuse(path + ": " + problem);
          }
        }
        site.fields[static_cast<std::size_t>(*field)] = std::move(v);
      }
      doc.site = std::move(site);
    } else if (key == "nodes") {
      if (!value.is_array()) Refuse("nodes: an array is needed");
      std::set<int> seen;
      for (std::size_t i = 0; i < value.size(); ++i) {
        const Json& entry = value[i];
        const std::string at = "nodes[" + std::to_string(i) + "]";
        if (!entry.is_object()) Refuse(at + ": an object is needed");
        const auto number = entry.find("node");
        if (number == entry.end() || !number->is_number_integer()) {
          Refuse(at + ".node: a node number is needed");
        }
        // The range is checked before the number is narrowed to 16 bits: 65537 would otherwise
        // become node 1.
        const bool in_range = number->is_number_unsigned()
                                  ? number->get<std::uint64_t>() <= kLastNode &&
                                        number->get<std::uint64_t>() >= kFirstNode
                                  : number->get<std::int64_t>() >= kFirstNode &&
                                        number->get<std::int64_t>() <= kLastNode;
        if (!in_range) Refuse(at + ".node: outside 1 to 255");
        NodeValues node;
        node.node = static_cast<std::int16_t>(number->get<std::int64_t>());
        if (!seen.insert(node.node).second) {
          Refuse(at + ".node: node " + std::to_string(node.node) + " is listed twice");
        }
        for (const auto& [name, item] : entry.items()) {
          // Already read above; without this it would be refused as an unknown field.
          if (name == "node") continue;
          const std::string path = at + "." + name;
          const std::optional<NodeField> field = NodeFieldNamed(name);
          if (!field) Refuse(path + ": unknown key");
          FieldValue v = FieldValueOf(item, path, static_cast<std::size_t>(kNodeTextWidth));
          if (!v.exact) {
            if (const std::string problem = NodeValueProblem(*field, v.text); !problem.empty()) {
              Refuse(path + ": " + problem);
            }
          }
          node.fields[static_cast<std::size_t>(*field)] = std::move(v);
        }
        // Entries keep the order of the array, and fields that were not mentioned stay unset in
        // the node.
        doc.nodes.push_back(std::move(node));
      }
    } else {
      Refuse(key + ": unknown key");
    }
  }
  return doc;
}

// Appends to what out already holds. Each node entry's record must point to a record, as it is
// dereferenced unchecked; only the site may be null.
void AppendDocument(std::string& out, const SiteRecord* site, const std::vector<NodeEntry>& nodes) {
  out += "{\n  \"site\": ";
  if (site == nullptr) {
    out += "null";
  } else {
    out += "{\n";
    for (int i = 0; i < kSiteFieldCount; ++i) {
      const auto field = static_cast<SiteField>(i);
      AppendField(out, NameOf(field), site->Field(field), SiteFieldValue(*site, field), "    ");
      // JSON allows no comma after the last member, so the last field gets a line break alone.
      out += i + 1 < kSiteFieldCount ? ",\n" : "\n";
    }
    out += "  }";
  }
  out += ",\n  \"nodes\": [";
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    out += n == 0 ? "\n" : ",\n";
    out += "    {\n      \"node\": ";
    out += std::to_string(nodes[n].node);
    const NodeConfig& record = *nodes[n].record;
    for (int i = 0; i < kNodeFieldCount; ++i) {
      const auto field = static_cast<NodeField>(i);
      // The comma comes before each field here, because the node number always precedes it.
      out += ",\n";
      AppendField(out, NameOf(field), record.Field(field), NodeFieldValue(record, field), "      ");
    }
    out += "\n    }";
  }
  // With no nodes the bracket closes on the same line, giving "nodes": []; otherwise it gets a
  // line of its own.
  out += nodes.empty() ? "]\n}\n" : "\n  ]\n}\n";
}

}  // namespace dacfg::tool
