// Reads the request, dispatches the operation and writes one of the two
// envelopes. Every failure, a standard exception included, becomes the
// failure envelope.
#include "runtime/entry/pipeline.h"

#include <exception>

#include "runtime/entry/operations.h"
#include "runtime/json/call_arena.h"

namespace brenmoor {

std::string error_envelope(std::string_view message) {
  std::string reply = "{\"error\":\"";
  append_escaped(message, reply);
  reply += "\",\"ok\":false}";
  return reply;
}

std::string result_envelope(const json_value& result) {
  std::string reply = "{\"ok\":true,\"result\":";
  write_canonical(result, reply);
  reply += '}';
  return reply;
}

namespace {

std::string run_unguarded(std::string_view operation, std::string_view request_text) {
  // Only the empty text stands for {}; white space alone is not JSON.
  if (request_text.empty()) request_text = "{}";
  // Declared first, so that everything built from the request goes before it.
  call_arena arena;
  std::string error;
  const json_value* request = arena.read(request_text, error);
  if (request == nullptr) return error_envelope("the request is not JSON: " + error);
  json_value result;
  dispatch_operation(operation, *request, result, error);
  if (!error.empty()) return error_envelope(error);
  return result_envelope(result);
}

}  // namespace

std::string run_request(std::string_view operation, std::string_view request_text) {
  try {
    return run_unguarded(operation, request_text);
  } catch (const std::exception& failure) {
    return error_envelope(std::string("the runtime failed: ") + failure.what());
  } catch (...) {
    return error_envelope("the runtime failed: an unknown exception");
  }
}

}  // namespace brenmoor
