// SPDX-License-Identifier: MIT
#include "tool/document_fields.hpp"

#include <algorithm>

#include "files/counted_field.hpp"

namespace dacfg::tool {

namespace {

// Maps site and node fields to their JSON names and back, explains why a value does not fit a
// field, and writes a value into a record. The enum value doubles as the position in the name
// table, so the tables and the enums must keep the same order. The two problem functions judge a
// value first and return an empty string when it fits; ApplyValue then stores it.
template <typename Names>
int IndexNamed(const Names& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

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

std::string SiteValueProblem(SiteField field, const Text& value) {
  // SiteFieldRule alone decides; the lines below only word the refusal, by field.
  if (SiteFieldRule(field, value)) return {};
  if (field == SiteField::kUploadToggle) return "the upload toggle is YES or NO";
  return "longer than the field's " + std::to_string(kSiteNameWidth) + " characters";
}

std::string NodeValueProblem(NodeField, const Text& value) {
  // Length is the one rule for a node field, whichever it is: text of exactly kNodeTextWidth bytes
  // fits, and so does empty text.
  if (value.size() <= static_cast<std::size_t>(kNodeTextWidth)) return {};
  return "longer than the field's " + std::to_string(kNodeTextWidth) + " characters";
}

namespace {

// Stores the value into a field of either record: the exact bytes, all
// zeros, or through store_value, the record's own rule for a checked value.
template <typename Record, typename Field, typename StoreValue>
void ApplyValueWith(Record& record, Field field, const FieldValue& value,
                    const StoreValue& store_value) {
  switch (value.form) {
    case FieldValue::Form::kExact:
      WriteCountedText(record.Field(field), value.text, value.length);
      break;
    case FieldValue::Form::kNeverSet:
      std::ranges::fill(record.Field(field), std::uint8_t{0});
      break;
    case FieldValue::Form::kValue:
      store_value();
      break;
  }
}

}  // namespace

void ApplyValue(SiteRecord& record, SiteField field, const FieldValue& value) {
  // For the kValue form the text must have passed SiteValueProblem first, because the rule's
  // result is dereferenced here.
  ApplyValueWith(record, field, value,
                 [&] { StoreSiteField(record, field, *SiteFieldRule(field, value.text)); });
}

void ApplyValue(NodeConfig& record, NodeField field, const FieldValue& value) {
  ApplyValueWith(record, field, value, [&] { SetNodeField(record, field, value.text); });
}

}  // namespace dacfg::tool
