// Reading and writing the catalogue document, and writing the intent
// library.
//
// Writing: every declared member in declaration order, also when it is null
// or not given (written null), laid out by IndentedJsonWriter; raw members
// are written as the value that was read, numbers with their own text.
//
// Reading: strict JSON (at most kMaxJsonDepth levels); member names match
// exactly; members the records do not declare are skipped and not kept; an
// absent member keeps its default, null holds null; of a repeated member the
// later one counts. A value of the wrong JSON type, including a null element
// of a list or a null where a plain boolean is declared, raises kiv::Error
// (kJsonReading) whose message begins with the member's JSON pointer.
//
// Nothing here refuses duplicate tool names or a null "tools": the plan
// entry and the toolkit's verbs decide that. All functions are re-entrant.
#pragma once

#include <string>
#include <string_view>

#include "plan/catalogue/extracted_model.h"
#include "plan/catalogue/intent_library.h"

namespace kiv {

class JsonValue;

namespace Extractor {

// The catalogue document's text.
std::string Serialise(const ExtractedModel& model);
// The intent library's text.
std::string Serialise(const IntentLibrary& library);

// The catalogue in the file at `path`. The file system's failure raises
// kInputOutput; text that is not a catalogue raises kJsonReading; a file
// holding the literal null raises kArgument "the model at '<path>' could not
// be read".
ExtractedModel ReadModel(const std::string& path);
// The same for text already read; `path` only names it in messages.
ExtractedModel ReadModelText(std::string_view json, std::string_view path);
// The catalogue held by an already parsed object (the plan request's
// "catalogue"); `pointer` is that value's JSON pointer, put in front of the
// member paths of messages. A value that is not an object raises
// kJsonReading.
ExtractedModel ReadModelFrom(const JsonValue& value, std::string_view pointer);

}  // namespace Extractor
}  // namespace kiv
