// The exported C functions: thin wrappers over run_request.
#include <cstdlib>
#include <cstring>
#include <string>

#include "brenmoor_runtime.h"
#include "runtime/entry/pipeline.h"

extern "C" {

char* kiv_call(const char* operation, const char* request) {
  try {
    // The envelope is written into a buffer the thread keeps between calls,
    // so a call takes from the heap only the block it hands back; a large
    // reply's buffer is not kept.
    constexpr std::size_t kKeptReplyBytes = std::size_t{1} << 20;
    thread_local std::string reply;
    brenmoor::run_request_into(operation != nullptr ? operation : "",
                               request != nullptr ? request : "", reply);
    // malloc, not new: kiv_free releases with free, and a host may too.
    char* buffer = static_cast<char*>(std::malloc(reply.size() + 1));
    if (buffer != nullptr) std::memcpy(buffer, reply.c_str(), reply.size() + 1);
    if (reply.capacity() > kKeptReplyBytes) std::string().swap(reply);
    return buffer;
  } catch (...) {
    // Only building the envelope itself can land here (out of memory).
    return nullptr;
  }
}

void kiv_free(char* reply) { std::free(reply); }

const char* kiv_runtime_version(void) { return brenmoor::kRuntimeVersion; }

}  // extern "C"
