// Reads arbitrary bytes as a catalogue document and as the session wire's
// context and selection. Every failure must be a reading error with a path
// (never another kind, never a crash), and what reads must write text that
// reads back to the same text: the catalogue's indented document, its
// declarations for the reader, and the wire's compact objects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router.h"
#include "plan/session/session_wire.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void Catalogue(std::string_view text) {
  kiv::ExtractedModel model;
  try {
    model = kiv::Extractor::ReadModelText(text, "fuzz.json");
  } catch (const kiv::Error& error) {
    // Bad JSON or a bad member (with its pointer), or the literal null.
    Check(error.kind() == kiv::ErrorKind::kJsonReading ||
          (error.kind() == kiv::ErrorKind::kArgument &&
           error.message() == "the model at 'fuzz.json' could not be read"));
    return;
  }
  const std::string written = kiv::Extractor::Serialise(model);
  for (char c : written) Check(static_cast<unsigned char>(c) < 0x80);
  Check(kiv::Extractor::Serialise(kiv::Extractor::ReadModelText(written, "again")) == written);

  try {
    const kiv::Catalogue catalogue =
        kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
    Check(catalogue.Tools.size() == model.Tools->size());
    Check(!catalogue.Visible.empty());
    for (const auto& [agent, names] : catalogue.Visible)
      Check(kiv::Router::VisibleTo(&catalogue, agent).size() == names.size());
  } catch (const kiv::Error& error) {
    Check(error.kind() == kiv::ErrorKind::kArgument && StartsWith(error.message(), "/"));
  }
}

void Context(const kiv::JsonValue& root) {
  kiv::SessionContext context;
  try {
    context = kiv::SessionWire::ReadContext(root);
  } catch (const kiv::Error& error) {
    Check(error.kind() == kiv::ErrorKind::kArgument && StartsWith(error.message(), "context"));
    return;
  }
  kiv::JsonWriter out;
  kiv::SessionWire::WriteContext(out, &context);
  const kiv::JsonDocument written = kiv::JsonDocument::Parse(out.text());
  const kiv::SessionContext again = kiv::SessionWire::ReadContext(written.root());
  kiv::JsonWriter out_again;
  kiv::SessionWire::WriteContext(out_again, &again);
  Check(out_again.text() == out.text());
}

void Selection(const kiv::JsonValue& root) {
  kiv::Selection selection;
  try {
    selection = kiv::SessionWire::ReadSelection(root, "answer");
  } catch (const kiv::Error& error) {
    Check(error.kind() == kiv::ErrorKind::kArgument && StartsWith(error.message(), "answer"));
    return;
  }
  kiv::JsonWriter out;
  kiv::SessionWire::WriteSelection(out, &selection);
  const kiv::JsonDocument written = kiv::JsonDocument::Parse(out.text());
  const kiv::Selection again = kiv::SessionWire::ReadSelection(written.root(), "again");
  kiv::JsonWriter out_again;
  kiv::SessionWire::WriteSelection(out_again, &again);
  Check(out_again.text() == out.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Catalogue(text);
  try {
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(text);
    Context(document.root());
    Selection(document.root());
  } catch (const kiv::Error& error) {
    Check(error.kind() == kiv::ErrorKind::kJsonReading);
  }
  return 0;
}
