// The exported C functions: read the request text, run the plan call, write
// the reply envelope. Nothing escapes as an exception.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "kiv_plan.h"
#include "plan/entry/envelope.h"
#include "plan/entry/exports.h"
#include "plan/support/errors.h"

extern "C" {

char* kiv_plan_call(const char* request) {
  try {
    const std::string text = kiv::Envelope::RequestText(request);
    std::string reply;
    try {
      reply = kiv::Envelope::Success(kiv::Exports::Answer(text));
    } catch (const kiv::Error& error) {
      reply = kiv::Envelope::Failure(error.message());
    } catch (const std::bad_alloc&) {
      throw;  // no room to write a reply either; answered below
    } catch (const std::exception& error) {
      reply = kiv::Envelope::Failure(kiv::Envelope::InternalMessage(error));
    } catch (...) {
      reply = kiv::Envelope::Failure("internal error: unknown: an error of no known kind");
    }
    // malloc, not new: kiv_plan_free releases with free, and a host may too.
    char* block = static_cast<char*>(std::malloc(reply.size() + 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block, reply.c_str(), reply.size() + 1);
    return block;
  } catch (...) {
    // Only a failed allocation of the request copy or the envelope lands
    // here: there is no reply to give.
    return nullptr;
  }
}

void kiv_plan_free(char* reply) { std::free(reply); }

}  // extern "C"
