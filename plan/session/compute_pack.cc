/*
 * Reads and checks a prompt pack JSON document into a PromptPack, and serves the built-in pack.
 * Read refuses a byte-order mark, parses the text, rejects unknown keys and then missing ones
 * (each group in one message), and fills the string and list fields. It then checks
 * result_type_words against result_types and records the SHA-256 of the exact input bytes. Default
 * reads the embedded resource through ReadResource once and keeps the result in a function-local
 * static.
 */
#include "plan/session/compute_pack.h"

#include <algorithm>

#include "plan/resources/resources.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/sha256.h"

namespace kiv {
namespace {

Error FormatError(const std::string& message) { return Error(ErrorKind::kFormat, message); }

bool IsKey(std::string_view name) {
  return std::find(PromptPack::Keys.begin(), PromptPack::Keys.end(), name) !=
         PromptPack::Keys.end();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// pointer names the JSON location in messages, so a failing third item of allowed_modules reports
// /allowed_modules/2 is a string.
std::vector<std::string> StringList(const JsonValue& value, const std::string& pointer) {
  if (!value.is_array()) throw FormatError(pointer + " is an array of strings");
  std::vector<std::string> out;
  out.reserve(value.items().size());
  for (std::size_t i = 0; i < value.items().size(); ++i) {
    const JsonValue& item = value.items()[i];
    if (!item.is_string()) throw FormatError(pointer + "/" + std::to_string(i) + " is a string");
    out.push_back(item.string());
  }
  return out;
}

}  // namespace

// If Read or ReadResource throws, the static is left uninitialised and the next call tries again.
const PromptPack& PromptPack::Default() {
  static const PromptPack pack = Read(ReadResource());
  return pack;
}

std::string PromptPack::ReadResource() {
  std::optional<std::string_view> bytes = FindResource(ResourceName);
  if (!bytes)
    throw Error(ErrorKind::kInvalidOperation,
                "the toolkit carries no " + std::string(ResourceName));
  return std::string(*bytes);
}

PromptPack PromptPack::Read(std::string_view bytes) {
  // The JSON reader passes over a leading byte-order mark; a pack's format
  // has none (its digest is of the bytes as given), so one is refused here.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    throw Error(ErrorKind::kJsonReading, "a prompt pack starts with a byte-order mark");
  JsonDocument document = JsonDocument::Parse(bytes);
  const JsonValue& root = document.root();
  if (!root.is_object()) throw FormatError("a prompt pack is a JSON object");

  std::vector<std::string> unknown;
  for (const JsonMember& member : root.members())
    if (!IsKey(member.name)) unknown.push_back(member.name);
  // All unknown keys are listed in one message before missing keys are checked.
  if (!unknown.empty()) throw FormatError("a prompt pack has no key " + Joined(unknown));
  std::vector<std::string> missing;
  for (std::string_view key : Keys)
    if (root.Find(key) == nullptr) missing.emplace_back(key);
  if (!missing.empty()) throw FormatError("a prompt pack needs " + Joined(missing));

  PromptPack pack;
  // Each pair maps a key to the field it fills, so the three string checks share one loop.
  for (auto [key, field] : {std::pair{"pack", &pack.Name}, std::pair{"system", &pack.System},
                            std::pair{"user_template", &pack.UserTemplate}}) {
    const JsonValue* value = root.Find(key);
    // Find cannot return null here, because missing keys were refused above.
    if (!value->is_string()) throw FormatError(std::string("/") + key + " is a string");
    *field = value->string();
  }
  pack.AllowedModules = StringList(*root.Find("allowed_modules"), "/allowed_modules");
  pack.AllowedBuiltins = StringList(*root.Find("allowed_builtins"), "/allowed_builtins");
  pack.ResultTypes = StringList(*root.Find("result_types"), "/result_types");

  const JsonValue& words = *root.Find("result_type_words");
  if (!words.is_object()) throw FormatError("/result_type_words is an object");
  for (const JsonMember& member : words.members()) {
    // ResultTypes must already be filled, because each words key is checked against it.
    if (std::find(pack.ResultTypes.begin(), pack.ResultTypes.end(), member.name) ==
        pack.ResultTypes.end())
      throw FormatError("/result_type_words/" + member.name + " is not one of the result types");
    // A repeated name keeps its later value.
    pack.ResultTypeWords[member.name] = StringList(member.value, "/result_type_words/" + member.name);
  }
  // The digest covers the bytes as given, whitespace included, so two packs that differ only in
  // layout have different digests.
  pack.Digest = Sha256Hex(bytes);
  return pack;
}

}  // namespace kiv
