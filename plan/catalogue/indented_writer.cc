/*
 * Json reparses the raw member's text into a document, then writes its root through Value.
 */
#include "plan/catalogue/indented_writer.h"

#include "plan/support/json.h"

namespace kiv {

IndentedJsonWriter& IndentedJsonWriter::Json(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  Value(document.root());
  return *this;
}

}  // namespace kiv
