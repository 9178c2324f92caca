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

constexpr std::string_view kResultOpening = "{\"ok\":true,\"result\":";

void run_unguarded(std::string_view operation, std::string_view request_text,
                   std::string& reply) {
  // Only the empty text stands for {}; white space alone is not JSON.
  if (request_text.empty()) request_text = "{}";
  // Declared first, so that everything built from the request goes before it.
  call_arena arena;
  std::string error;
  const json_value* request = arena.read(request_text, error);
  if (request == nullptr) {
    reply = error_envelope("the request is not JSON: " + error);
    return;
  }
  // The result is written straight after the envelope's opening.
  reply.assign(kResultOpening);
  dispatch_operation(operation, *request, reply, error);
  if (!error.empty()) {
    reply = error_envelope(error);
    return;
  }
  reply += '}';
}

}  // namespace

void run_request_into(std::string_view operation, std::string_view request_text,
                      std::string& reply) {
  try {
    run_unguarded(operation, request_text, reply);
  } catch (const std::exception& failure) {
    reply = error_envelope(std::string("the runtime failed: ") + failure.what());
  } catch (...) {
    reply = error_envelope("the runtime failed: an unknown exception");
  }
}

std::string run_request(std::string_view operation, std::string_view request_text) {
  std::string reply;
  run_request_into(operation, request_text, reply);
  return reply;
}

}  // namespace brenmoor
