// The exported C functions: read the request text, run the plan call, write
// the reply envelope. Nothing escapes as an exception.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "kiv_plan.h"
#include "plan/entry/envelope.h"
#include "plan/entry/exports.h"
#include "plan/support/errors.h"

namespace {

// The reply when memory runs out: fixed text, so giving it takes one small
// block and nothing else.
constexpr std::string_view kOutOfMemory =
    R"({"ok":false,"error":"internal error: out of memory"})";

// malloc, not new: kiv_plan_free releases with free, and a host may too.
char* CopyOut(std::string_view reply) {
  char* block = static_cast<char*>(std::malloc(reply.size() + 1));
  if (block == nullptr) return nullptr;
  std::memcpy(block, reply.data(), reply.size());
  block[reply.size()] = '\0';
  return block;
}

// The reply envelope of one request. Every failure of the plan call becomes
// an error envelope; only std::bad_alloc leaves, from anywhere in the call
// or from writing the envelope itself.
std::string Reply(const char* request) {
  const std::string text = kiv::Envelope::RequestText(request);
  try {
    return kiv::Envelope::Success(kiv::Exports::Answer(text));
  } catch (const kiv::Error& error) {
    return kiv::Envelope::Failure(error.message());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return kiv::Envelope::Failure(kiv::Envelope::InternalMessage(error));
  } catch (...) {
    return kiv::Envelope::Failure("internal error: unknown: an error of no known kind");
  }
}

}  // namespace

extern "C" {

char* kiv_plan_call(const char* request) {
  try {
    const std::string reply = Reply(request);
    if (char* block = CopyOut(reply)) return block;
  } catch (...) {
    // Out of memory; the reply is given below, once the stack has unwound
    // and the call's memory is released.
  }
  return CopyOut(kOutOfMemory);
}

void kiv_plan_free(char* reply) { std::free(reply); }

}  // extern "C"
