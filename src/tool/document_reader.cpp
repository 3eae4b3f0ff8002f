// SPDX-License-Identifier: MIT
#include "tool/document_reader.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/cp437.hpp"
#include "base/printable.hpp"
#include "tool/document_syntax.hpp"

namespace dacfg::tool {

namespace {

using Json = nlohmann::json;

// Turns JSON text into a Document of checked field values. ParseDocument feeds the text to the
// library's event parser through CountingIterator, and DocumentReader answers the events: key
// notes which key is open, Value checks what follows it, and end_object completes a nested object.
// A stack of open frames decides what may come next, and the shared character count lets a problem
// be given its place. The first problem is kept in error_ and stops the parse by returning false;
// ParseDocument throws it afterwards, so a caller gets a whole Document or none.
[[noreturn]] void Refuse(const std::string& message) { throw DocumentError{message}; }

std::string LineColumn(DocumentPlace place) {
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

// The document's characters as the parser takes them, counted: when the
// parser reports a value, the count says where the value ends.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  // The count belongs to the caller and is shared by every copy of the iterator, so it must
  // outlive them and is right only while a single copy is advanced over the text.
  CountingIterator(const char* at, std::size_t* count) : at_(at), count_(count) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*count_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    // Steps through the prefix form, so the character is counted exactly once.
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  std::size_t* count_;
};

// Builds the Document from the parser's events in one pass, refusing at the
// first problem. Each object takes only its known keys, once each, so the
// work per key is constant and the document is held only as its values.
class DocumentReader final : public nlohmann::json_sax<Json> {
 public:
  // The counter is kept by reference and read at each event, so it has to be the one the iterators
  // advance, over the same text as doc.
  DocumentReader(std::string_view doc, const std::size_t& consumed)
      : doc_(doc), consumed_(consumed), syntax_(doc) {}

  Document& document() { return document_; }
  const std::optional<DocumentError>& error() const { return error_; }

  bool null() override { return Value(Kind::kNull, Scalar()); }
  bool boolean(bool) override { return Value(Kind::kOther, Scalar()); }
  bool number_integer(std::int64_t value) override {
    // Set before Value runs, which reads integer_ only when the kind is kInteger.
    integer_ = value;
    return Value(Kind::kInteger, Scalar());
  }
  bool number_unsigned(std::uint64_t value) override {
    // A number above the signed 64-bit maximum, such as 9223372036854775808, would not fit
    // integer_. It gets a kind that no key accepts, and integer_ keeps its older value.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Value(Kind::kHugeInteger, Scalar());
    }
    integer_ = static_cast<std::int64_t>(value);
    return Value(Kind::kInteger, Scalar());
  }
  // A number written with a point or an exponent is refused even when it is whole: 7.0 is not
  // taken as node 7.
  bool number_float(double, const std::string&) override {
    return Value(Kind::kFraction, Scalar());
  }
  bool string(std::string& value) override {
    // Points at the parser's own string and is used only during this event; Value may move the
    // text out of it.
    string_ = &value;
    return Value(Kind::kString, Scalar());
  }
  bool binary(Json::binary_t&) override { return Value(Kind::kOther, Scalar()); }
  bool start_object(std::size_t) override { return Value(Kind::kObject, Opened(false)); }
  bool start_array(std::size_t) override { return Value(Kind::kArray, Opened(true)); }
  bool key(std::string& name) override;
  bool end_object() override;
  // The "nodes" list is the only array Value accepts, so the frame popped here is kNodes, and Done
  // then clears the document's "nodes" key.
  bool end_array() override {
    syntax_.Closed(consumed_);
    stack_.pop_back();
    return Done();
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) override {
    if (dynamic_cast<const Json::out_of_range*>(&e) != nullptr) {
      // A number the parser cannot hold, such as 1e999.
      return Fail(syntax_.Next(),
                  "a number out of range: " + Context() + "a " + Wanted() + " is needed");
    }
    // The library's own wording changes with its version: the message is
    // the tool's, from where the parser stopped.
    error_ = syntax_.Failure(position);
    return false;
  }

 private:
  // No key accepts kHugeInteger, kFraction or kOther; they exist so that such a value reaches the
  // ordinary message about what is needed.
  enum class Kind { kNull, kInteger, kHugeInteger, kFraction, kString, kObject, kArray, kOther };
  // kRoot holds kSite, kNodes and kFileShape; kNodes holds kNode; kSite and kNode hold
  // kFieldObject. Value pushes a frame only for these pairs, so the stack is never deeper than
  // four, however deeply the text nests.
  enum class Frame { kRoot, kSite, kNodes, kNode, kFieldObject, kFileShape };
  struct Open {
    Frame frame;
    std::size_t start;  // the offset of its opening bracket
    unsigned seen = 0;  // a bit for each key given
    int key = -1;       // the key whose value comes next
  };
  // The field whose object form is being read.
  struct ObjectField {
    bool site = false;
    int field = 0;
    std::optional<std::string> text;
    std::size_t text_at = 0;
    std::optional<std::int16_t> length;
  };

  static constexpr int kNodeKey = 0;      // in a node object: "node", then the fields from 1
  static constexpr int kSiteFileKey = 2;  // in the document: "site", "nodes", then these
  static constexpr int kNodeFileKey = 3;
  static constexpr int kSchemaKey = 4;  // and "$schema", for an editor

  // Where the value just read starts, noting it.
  std::size_t Scalar() {
    // The start is asked for before syntax_ is told that the value has ended, since Next answers
    // for the token still to be noted.
    const std::size_t at = syntax_.Next();
    syntax_.Value(consumed_);
    return at;
  }
  std::size_t Opened(bool list) {
    const std::size_t at = syntax_.Next();
    syntax_.Opened(consumed_, list);
    return at;
  }

  // Returning false makes the parser stop, so no later event can replace the first problem.
  bool Fail(std::size_t offset, const std::string& message) {
    error_ = DocumentError{PlaceOf(doc_, offset), message};
    return false;
  }

  // "site: ", "node 7: " or "nodes entry 3: " and the field, where a value
  // is being read.
  std::string Context() const {
    // Walks the stack from the outside in. While the "text" of an object form is read in node 7,
    // the result is "node 7: xmodem_send: text: ". A key of -1 adds nothing.
    std::string out;
    for (const Open& open : stack_) {
      switch (open.frame) {
        case Frame::kRoot:
          if (open.key == 0) out += "site: ";
          if (open.key == 1) out += "nodes: ";
          if (open.key == kSiteFileKey) out += "site_file: ";
          if (open.key == kNodeFileKey) out += "node_file: ";
          if (open.key == kSchemaKey) out += "$schema: ";
          break;
        case Frame::kFileShape:
          if (open.key == 0) out += "length: ";
          if (open.key == 1) out += "tail: ";
          break;
        case Frame::kSite:
          if (open.key >= 0)
            out += std::string(kSiteFieldNames[static_cast<std::size_t>(open.key)]) + ": ";
          break;
        case Frame::kNodes:
          // Drops the "nodes: " the root added, as an entry's message begins with the node itself.
          out.clear();
          break;
        case Frame::kNode:
          // The "node" key may come after the fields, so until it is read the entry is named by
          // its position, counted from 1.
          out = node_known_ ? "node " + std::to_string(node_.node) + ": "
                            : "nodes entry " + std::to_string(entries_) + ": ";
          if (open.key > kNodeKey) {
            out += std::string(kNodeFieldNames[static_cast<std::size_t>(open.key - 1)]) + ": ";
          }
          if (open.key == kNodeKey) out += "node: ";
          break;
        case Frame::kFieldObject:
          if (open.key == 0) out += "text: ";
          if (open.key == 1) out += "length: ";
          break;
      }
    }
    return out;
  }

  // What the value being read has to be.
  std::string Wanted() const {
    // The phrase ends in a comma because Refuse puts it between "a " and " is needed".
    if (stack_.empty()) return "document, an object of \"site\" and \"nodes\",";
    const Open& top = stack_.back();
    switch (top.frame) {
      case Frame::kRoot:
        if (top.key == kSchemaKey) return "string, the address of the document's schema,";
        if (top.key >= kSiteFileKey) {
          return "file object of \"length\" and \"tail\" (or null when the file does not "
                 "exist)";
        }
        return top.key == 0 ? "site object (or null when DA.CFG holds no record)"
                            : "list of node objects";
      case Frame::kFileShape:
        return top.key == 0 ? "whole number 0 to " + std::to_string(kMaxFileLength) : "string";
      case Frame::kNodes:
        return "node object";
      case Frame::kNode:
        if (top.key == kNodeKey) return "node number 1 to 255";
        [[fallthrough]];
      case Frame::kSite:
        return "string, null (never set) or an object of \"text\" and \"length\"";
      case Frame::kFieldObject:
        return top.key == 0 ? "string" : "whole number -32768 to 32767";
    }
    return {};
  }

  bool Refuse(std::size_t at) { return Fail(at, Context() + "a " + Wanted() + " is needed"); }

  // A value is complete: the key that wanted it is answered.
  bool Done() {
    // The stack is empty once the outermost object has closed. Clearing the key keeps a finished
    // one out of later messages: an unknown key after "node": 7 is reported under "node 7: ", not
    // "node 7: node: ".
    if (!stack_.empty()) stack_.back().key = -1;
    return true;
  }

  bool Value(Kind kind, std::size_t at);
  bool FieldValueOf(Kind kind, std::size_t at, bool site, int field);
  bool TextValue(const std::string& utf8, std::size_t at, std::size_t width,
                 const std::string& context, Text& out);
  bool StoreField(bool site, int field, FieldValue value, std::size_t at);

  std::string_view doc_;
  const std::size_t& consumed_;
  JsonSyntax syntax_;
  Document document_;
  std::optional<DocumentError> error_;
  std::vector<Open> stack_;
  std::int64_t integer_ = 0;
  std::string* string_ = nullptr;
  NodeValues node_;
  bool node_known_ = false;
  int entries_ = 0;                                   // node objects so far
  // Indexed by the node number itself. The + 1 leaves 0 to mean not given yet: a number at offset
  // 30 is kept as 31.
  std::array<std::size_t, kLastNode + 1> node_at_{};  // where each node was given, + 1
  ObjectField object_;
  FileShape shape_;
  bool shape_length_given_ = false;
};

// Handles a value by the frame it appears in: stores a scalar, or pushes a frame for an object or
// list whose contents follow in later events. False means the problem is already in error_.
bool DocumentReader::Value(Kind kind, std::size_t at) {
  if (stack_.empty()) {
    if (kind != Kind::kObject) return Refuse(at);
    stack_.push_back({Frame::kRoot, at});
    return true;
  }
  // This reference is invalid once stack_ grows, so each branch that pushes a frame returns
  // without using it again.
  Open& top = stack_.back();
  switch (top.frame) {
    case Frame::kRoot:
      if (top.key == kSchemaKey) {
        // An editor's pointer to the schema: nothing of the files.
        if (kind != Kind::kString) return Refuse(at);
        return Done();
      }
      // "$schema" has the highest key number and is dealt with above, so only the two file keys
      // reach this test.
      if (top.key >= kSiteFileKey) {
        (top.key == kSiteFileKey ? document_.gives_site_file : document_.gives_node_file) = true;
        // The flag is set by now, so a caller can tell null from a key left out, though both leave
        // the shape unset.
        if (kind == Kind::kNull) return Done();
        if (kind != Kind::kObject) return Refuse(at);
        shape_ = FileShape{};
        shape_length_given_ = false;
        stack_.push_back({Frame::kFileShape, at});
        return true;
      }
      if (top.key == 0) {
        document_.gives_site = true;
        if (kind == Kind::kNull) return Done();
        if (kind != Kind::kObject) return Refuse(at);
        // An empty object still makes document_.site exist, with no field given; StoreField relies
        // on it being there.
        document_.site.emplace();
        stack_.push_back({Frame::kSite, at});
        return true;
      }
      document_.gives_nodes = true;
      // Unlike "site", this key does not take null; an empty list is the way to give no nodes.
      if (kind != Kind::kArray) return Refuse(at);
      stack_.push_back({Frame::kNodes, at});
      return true;
    case Frame::kNodes:
      ++entries_;
      if (kind != Kind::kObject) return Refuse(at);
      // Starts clean, as end_object moved the previous entry's values out of node_.
      node_ = NodeValues{};
      node_known_ = false;
      stack_.push_back({Frame::kNode, at});
      return true;
    case Frame::kSite:
      return FieldValueOf(kind, at, true, top.key);
    case Frame::kNode:
      if (top.key != kNodeKey) return FieldValueOf(kind, at, false, top.key - 1);
      if (kind != Kind::kInteger) return Refuse(at);
      // The range is checked on the 64-bit number, before the cast to 16 bits and before it
      // indexes node_at_.
      if (integer_ < kFirstNode || integer_ > kLastNode) {
        return Fail(at, "node " + std::to_string(integer_) + ": a node is 1 to 255");
      }
      node_.node = static_cast<std::int16_t>(integer_);
      if (const std::size_t first = node_at_[static_cast<std::size_t>(node_.node)]; first != 0) {
        return Fail(at, "node " + std::to_string(node_.node) + ": listed twice (first at " +
                            LineColumn(PlaceOf(doc_, first - 1)) + ")");
      }
      node_at_[static_cast<std::size_t>(node_.node)] = at + 1;
      node_known_ = true;
      return Done();
    case Frame::kFileShape:
      if (top.key == 0) {
        // The kind is tested first because integer_ still holds an earlier number when this value
        // is not an integer.
        if (kind != Kind::kInteger || integer_ < 0 || integer_ > kMaxFileLength) return Refuse(at);
        shape_.length = integer_;
        shape_length_given_ = true;
        return Done();
      }
      if (kind != Kind::kString) return Refuse(at);
      // Done runs only when the tail was accepted, so after a failure the key stays open.
      return TextValue(*string_, at, kMaxTailBytes, Context(), shape_.tail) && Done();
    case Frame::kFieldObject:
      if (top.key == 0) {
        if (kind != Kind::kString) return Refuse(at);
        // Kept as UTF-8 and checked only when the object closes, since "text" and "length" may
        // come in either order; text_at remembers the place for a message by then.
        object_.text = std::move(*string_);
        object_.text_at = at;
        return Done();
      }
      // The range is that of the 16-bit length word. The number is not compared with the size of
      // the text, as the object form carries both as they stand.
      if (kind != Kind::kInteger || integer_ < -32768 || integer_ > 32767) return Refuse(at);
      object_.length = static_cast<std::int16_t>(integer_);
      return Done();
  }
  return Refuse(at);
}

bool DocumentReader::TextValue(const std::string& utf8, std::size_t at, std::size_t width,
                               const std::string& context, Text& out) {
  // The width is measured after conversion, in code page 437 bytes: "é" takes two bytes in UTF-8
  // but counts as one here. `out` is left alone when the text is refused.
  std::optional<Text> text = Cp437FromUtf8(utf8);
  if (!text) return Fail(at, context + Cp437Problem(utf8) + " is not in code page 437");
  if (text->size() > width) {
    return Fail(at, context + "longer than the field's " + std::to_string(width) + " bytes");
  }
  out = std::move(*text);
  return true;
}

// Null becomes kNeverSet, an object becomes kExact once end_object has both its parts, and a
// string becomes kValue. `field` counts from 0 for both records, so the caller has already taken
// off the 1 that node keys add.
bool DocumentReader::FieldValueOf(Kind kind, std::size_t at, bool site, int field) {
  if (kind == Kind::kNull) {
    return StoreField(site, field, FieldValue{FieldValue::Form::kNeverSet, {}, 0}, at);
  }
  if (kind == Kind::kObject) {
    object_ = ObjectField{site, field, std::nullopt, 0, std::nullopt};
    stack_.push_back({Frame::kFieldObject, at});
    return true;
  }
  if (kind != Kind::kString) return Refuse(at);
  const std::optional<Text> text = Cp437FromUtf8(*string_);
  if (!text) return Fail(at, Context() + Cp437Problem(*string_) + " is not in code page 437");
  // The screen's rules are tested here, while the place is known; ApplyValue later relies on a
  // kValue text having passed them.
  const std::string problem = site ? SiteValueProblem(static_cast<SiteField>(field), *text)
                                   : NodeValueProblem(static_cast<NodeField>(field), *text);
  if (!problem.empty()) return Fail(at, Context() + problem);
  return StoreField(site, field, FieldValue{FieldValue::Form::kValue, *text, 0}, at);
}

bool DocumentReader::StoreField(bool site, int field, FieldValue value, std::size_t) {
  if (site) {
    document_.site->fields[static_cast<std::size_t>(field)] = std::move(value);
  } else {
    node_.fields[static_cast<std::size_t>(field)] = std::move(value);
  }
  // Clears the field's key in the site or node frame, so an object form's own frame must be popped
  // before StoreField is called.
  return Done();
}

bool DocumentReader::key(std::string& name) {
  const std::size_t at = syntax_.Next();
  syntax_.Key(consumed_);
  Open& top = stack_.back();
  int index = -1;
  std::string allowed;
  switch (top.frame) {
    case Frame::kRoot:
      index = name == "site"        ? 0
              : name == "nodes"     ? 1
              : name == "site_file" ? kSiteFileKey
              : name == "node_file" ? kNodeFileKey
              : name == "$schema"   ? kSchemaKey
                                    : -1;
      allowed =
          "the document holds \"site\", \"nodes\", \"site_file\" and \"node_file\", and may "
          "name its \"$schema\"";
      break;
    case Frame::kFileShape:
      index = name == "length" ? 0 : name == "tail" ? 1 : -1;
      allowed = "a file object holds \"length\" and \"tail\"";
      break;
    case Frame::kSite:
      if (const auto field = SiteFieldNamed(name)) index = static_cast<int>(*field);
      allowed = "a site object holds bbs_name, sysop_first_name, sysop_last_name, upload_toggle";
      break;
    case Frame::kNode:
      if (name == "node") index = kNodeKey;
      // Shifted by 1 to leave 0 for "node": drop_file, field 0, becomes key 1, and zmodem_receive,
      // field 6, becomes key 7.
      if (const auto field = NodeFieldNamed(name)) index = static_cast<int>(*field) + 1;
      allowed = "a node object holds node and the seven node fields";
      break;
    case Frame::kFieldObject:
      index = name == "text" ? 0 : name == "length" ? 1 : -1;
      allowed = "the object holds \"text\" and \"length\"";
      break;
    case Frame::kNodes:
      break;
  }
  const std::string key = Printable(name);
  if (index < 0) return Fail(at, Context() + key + ": unknown key (" + allowed + ")");
  // The parser reports a repeated key like any other, so without this test a second value would
  // silently replace the first. Key 7 is bit 128 of `seen`.
  if ((top.seen & (1u << index)) != 0) return Fail(at, Context() + key + ": key given twice");
  top.seen |= 1u << index;
  top.key = index;
  return true;
}

bool DocumentReader::end_object() {
  syntax_.Closed(consumed_);
  // A copy, because start is still needed for messages after the frame has been popped.
  const Open top = stack_.back();
  switch (top.frame) {
    case Frame::kFieldObject: {
      // Popped first, so that Context and Done work on the frame that holds the field.
      stack_.pop_back();
      const std::string context = Context();
      if (!object_.text) return Fail(top.start, context + "\"text\" is missing");
      if (!object_.length) return Fail(top.start, context + "\"length\" is missing");
      // Exact text may fill the whole field, so the limit is the field's width and not the
      // screen's rule.
      const std::size_t width = static_cast<std::size_t>(
          object_.site ? SiteFieldWidth(static_cast<SiteField>(object_.field)) : kNodeTextWidth);
      FieldValue value{FieldValue::Form::kExact, {}, *object_.length};
      if (!TextValue(*object_.text, object_.text_at, width, context + "text: ", value.text)) {
        return false;
      }
      return StoreField(object_.site, object_.field, std::move(value), top.start);
    }
    case Frame::kNode:
      // Checked only at the end of the object because "node" need not be its first key.
      if (!node_known_) {
        return Fail(top.start, "nodes entry " + std::to_string(entries_) +
                                   ": \"node\" is missing: a node number 1 to 255 is needed");
      }
      document_.nodes.push_back(std::move(node_));
      break;
    case Frame::kFileShape: {
      stack_.pop_back();
      // Only "length" is required; a "tail" left out stays empty. The parent's key still says
      // which file this is, so it is read below before Done clears it.
      if (!shape_length_given_) return Fail(top.start, Context() + "\"length\" is missing");
      (stack_.back().key == kSiteFileKey ? document_.site_file : document_.node_file) =
          std::move(shape_);
      return Done();
    }
    case Frame::kSite:
    case Frame::kRoot:
    case Frame::kNodes:
      break;
  }
  stack_.pop_back();
  return Done();
}

}  // namespace

Document ParseDocument(std::string_view json) {
  // Checked before any parsing; text of exactly the limit is still read. This Refuse throws at
  // once and gives no place.
  if (json.size() > kMaxDocumentBytes) {
    Refuse("the document is larger than " + std::to_string(kMaxDocumentBytes) +
           " bytes, which no export reaches");
  }
  std::size_t consumed = 0;
  DocumentReader reader(json, consumed);
  const CountingIterator first(json.data(), &consumed);
  const CountingIterator last(json.data() + json.size(), &consumed);
  const bool parsed = Json::sax_parse(first, last, &reader);
  // Comes before the test of `parsed`, since the recorded problem has the place and the wording;
  // the plain message is for a parse that failed without recording one.
  if (reader.error()) throw *reader.error();
  if (!parsed) Refuse("the document cannot be read");
  // The parser takes a NUL byte for the end of the text: nothing may
  // follow the document, a NUL included.
  if (const std::size_t nul = json.find('\0'); nul != std::string_view::npos) {
    throw DocumentError{PlaceOf(json, nul), "a NUL byte after the document"};
  }
  // The reader is about to go out of scope, so its document is moved out instead of copied.
  return std::move(reader.document());
}

}  // namespace dacfg::tool
