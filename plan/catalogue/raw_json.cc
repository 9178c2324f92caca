/*
 * Holds a JSON value's raw text unless the value is null, and Parse reads a whole document and
 * wraps its root value.
 */
#include "plan/catalogue/raw_json.h"

#include "plan/support/json.h"

namespace kiv {

RawJson::RawJson(const JsonValue& value) {
  if (!value.is_null()) text_ = std::make_unique<const std::string>(value.raw());
}

RawJson RawJson::Parse(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  return RawJson(document.root());
}

}  // namespace kiv
