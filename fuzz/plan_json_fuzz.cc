// Reads arbitrary bytes with the planning library's JSON reader. A read
// either fails with a JSON reading error or gives a document whose root raw
// text is the input without a leading byte-order mark (which the reader
// skips) and its surrounding blanks, and which the reply
// writer turns into pure ASCII that reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameValue(const kiv::JsonValue& a, const kiv::JsonValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case kiv::JsonKind::kNull: return true;
    case kiv::JsonKind::kBoolean: return a.boolean() == b.boolean();
    case kiv::JsonKind::kNumber: return a.raw() == b.raw();
    case kiv::JsonKind::kString: return a.string() == b.string();
    case kiv::JsonKind::kArray:
      if (a.items().size() != b.items().size()) return false;
      for (std::size_t i = 0; i < a.items().size(); ++i)
        if (!SameValue(a.items()[i], b.items()[i])) return false;
      return true;
    case kiv::JsonKind::kObject:
      if (a.members().size() != b.members().size()) return false;
      for (std::size_t i = 0; i < a.members().size(); ++i)
        if (a.members()[i].name != b.members()[i].name ||
            !SameValue(a.members()[i].value, b.members()[i].value))
          return false;
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(text);
    Check(document.root().raw() == Trimmed(text));
    kiv::JsonWriter writer;
    writer.Value(document.root());
    for (char c : writer.text()) Check(static_cast<unsigned char>(c) < 0x80);
    const kiv::JsonDocument again = kiv::JsonDocument::Parse(writer.text());
    Check(SameValue(document.root(), again.root()));
  } catch (const kiv::Error& error) {
    Check(error.kind() == kiv::ErrorKind::kJsonReading);
  }
  return 0;
}
