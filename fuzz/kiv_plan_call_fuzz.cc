// Sends arbitrary bytes to kiv_plan_call as a plan request. The reply must
// always be there and be the envelope: a JSON object whose first member is
// "ok", followed by an "error" string or by a "result" object whose last
// member is the next "context". No input may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kiv_plan.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace {

// Bounds the work of one input: a plan request of this size already holds
// a catalogue of hundreds of tools.
constexpr std::size_t kMaxInput = 1 << 16;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  // The C entry reads up to the first zero byte, as a C string ends.
  const std::string request(reinterpret_cast<const char*>(data), size);
  char* reply = kiv_plan_call(request.c_str());
  Check(reply != nullptr);
  try {
    const kiv::JsonDocument document = kiv::JsonDocument::Parse(reply);
    const kiv::JsonValue& root = document.root();
    Check(root.is_object() && root.members().size() == 2);
    const kiv::JsonMember& ok = root.members()[0];
    const kiv::JsonMember& second = root.members()[1];
    Check(ok.name == "ok" && ok.value.is_boolean());
    if (ok.value.boolean()) {
      Check(second.name == "result" && second.value.is_object());
      Check(!second.value.members().empty() && second.value.members().back().name == "context");
    } else {
      Check(second.name == "error" && second.value.is_string() && !second.value.string().empty());
    }
  } catch (const kiv::Error&) {
    Check(false);  // the reply is not JSON
  }
  kiv_plan_free(reply);
  return 0;
}
