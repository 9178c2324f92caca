#include "plan/entry/envelope.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

#include <simdjson.h>

#include "plan/support/json_writer.h"
#include "plan/support/text.h"

namespace kiv {
namespace Envelope {
namespace {

std::string KindName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

}  // namespace

std::string RequestText(const char* request) {
  if (request == nullptr) return std::string();
  const std::string_view bytes(request, std::strlen(request));
  // Nearly every request is well-formed: check it at SIMD speed and copy.
  if (simdjson::validate_utf8(bytes.data(), bytes.size())) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  std::size_t position = 0;
  while (position < bytes.size()) {
    // ASCII runs are by far the common case: copy them without decoding.
    if (static_cast<unsigned char>(bytes[position]) < 0x80) {
      text += bytes[position++];
      continue;
    }
    const std::size_t start = position;
    DecodeUtf8(bytes, position);
    // A lead byte consumed alone is malformed; whole sequences are kept.
    if (position == start + 1)
      AppendUtf8(text, kReplacementCharacter);
    else
      text.append(bytes.substr(start, position - start));
  }
  return text;
}

std::string Success(std::string_view document) {
  JsonWriter out;
  out.BeginObject().Key("ok").Bool(true).Key("result").Raw(document).EndObject();
  return out.Take();
}

std::string Failure(std::string_view message) {
  JsonWriter out;
  out.BeginObject().Key("ok").Bool(false).Key("error").String(message).EndObject();
  return out.Take();
}

std::string InternalMessage(const std::exception& error) {
  return "internal error: " + KindName(error) + ": " + error.what();
}

}  // namespace Envelope
}  // namespace kiv
