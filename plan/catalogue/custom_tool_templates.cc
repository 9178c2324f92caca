/*
 * Reads the normalised custom tool template file into CustomToolTemplate records in file order.
 * Structural absences (no "tools", a tool without "name" or "template", a parameter without
 * "name") raise kArgument naming the file. Values of the wrong JSON type raise kJsonReading
 * prefixed with the member's pointer. The result is built locally and returned only at the end, so
 * any throw leaves nothing behind.
 */
#include "plan/catalogue/custom_tool_templates.h"

#include <fstream>
#include <iterator>

#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"

namespace kiv {
namespace Extractor {
namespace {

// A string or null member; another type is the reader's wrong-type error.
OptionalText TextOf(const JsonValue& value, const std::string& pointer) {
  // JSON null becomes std::nullopt, which stays distinct from an empty string.
  if (value.is_null()) return std::nullopt;
  if (!value.is_string())
    throw Error(ErrorKind::kJsonReading, pointer + ": expected a string or null, found " +
                                             std::string(NameOf(value.kind())));
  return value.string();
}

}  // namespace

std::vector<CustomToolTemplate> ReadCustomToolTemplates(const std::string& path) {
  const JsonDocument document = JsonDocument::Parse(ReadRegularFile(path, ""));
  const JsonValue* tools = document.root().Find("tools");
  // A missing list is an argument error, while a "tools" that is present but not an array is a
  // reading error.
  if (tools == nullptr)
    throw Error(ErrorKind::kArgument,
                "the tool list at '" + path +
                    "' carries no 'tools' field. This reads a list the sweep has already "
                    "normalised, not a raw response: run the sweep with --normalise-only first, "
                    "so the spellings a response may use are decided in one place.");
  // The pointer is fixed as "/tools" because the list always sits at the root.
  if (!tools->is_array())
    throw Error(ErrorKind::kJsonReading,
                "/tools: expected an array, found " + std::string(NameOf(tools->kind())));
  std::vector<CustomToolTemplate> out;
  for (std::size_t i = 0; i < tools->items().size(); ++i) {
    const JsonValue& tool = tools->items()[i];
    const std::string pointer = JsonPointerChild("/tools", i);
    if (!tool.is_object())
      throw Error(ErrorKind::kJsonReading,
                  pointer + ": expected an object, found " + std::string(NameOf(tool.kind())));
    const JsonValue* name = tool.Find("name");
    const JsonValue* text = tool.Find("template");
    // Presence of both members is checked before either one's type. A tool lacking "template"
    // therefore raises kArgument even when its "name" has the wrong type.
    if (name == nullptr || text == nullptr)
      throw Error(ErrorKind::kArgument,
                  "a tool in '" + path +
                      "' carries no 'name' or no 'template'. The sweep emits both for every "
                      "tool, so this is not its output.");
    CustomToolTemplate record;
    record.Tool = TextOf(*name, JsonPointerChild(pointer, "name"));
    record.Template = TextOf(*text, JsonPointerChild(pointer, "template"));
    const JsonValue* parameters = tool.Find("parameters");
    // The parameters member is read only when it is present and an array; otherwise the record
    // keeps its default empty list.
    if (parameters != nullptr && parameters->is_array()) {
      for (std::size_t j = 0; j < parameters->items().size(); ++j) {
        const JsonValue& parameter = parameters->items()[j];
        const std::string at = JsonPointerChild(JsonPointerChild(pointer, "parameters"), j);
        const JsonValue* parameter_name = parameter.Find("name");
        // A null or missing tool name appears as '' in this message.
        if (parameter_name == nullptr)
          throw Error(ErrorKind::kArgument, "a parameter of '" + record.Tool.value_or("") +
                                                "' in '" + path + "' carries no 'name'");
        TemplateParameter out_parameter;
        out_parameter.Name = TextOf(*parameter_name, JsonPointerChild(at, "name"));
        const JsonValue* declared = parameter.Find("declared_type");
        // An absent or non-string declared_type leaves DeclaredType null rather than raising.
        if (declared != nullptr && declared->is_string())
          out_parameter.DeclaredType = declared->string();
        record.Parameters->push_back(std::move(out_parameter));
      }
    }
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace Extractor
}  // namespace kiv
