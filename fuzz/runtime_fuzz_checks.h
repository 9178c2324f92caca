// Properties the runtime fuzz targets check on every input. Shared with the
// unit tests, which replay the seed corpora through the same checks under the
// normal compiler (tests/runtime/fuzz_corpus_test.cc).
//
// Each check returns the empty text when the property holds, else a short
// description of the violation.
#ifndef KIV_FUZZ_RUNTIME_FUZZ_CHECKS_H
#define KIV_FUZZ_RUNTIME_FUZZ_CHECKS_H

#include <array>
#include <string>
#include <string_view>

#include "brenmoor_runtime.h"
#include "runtime/json/json.h"

namespace brenmoor::fuzz_checks {

// Inputs above this are skipped: the properties do not depend on size, and a
// bound keeps every run fast enough that a timeout means a bug.
inline constexpr std::size_t kMaxInputBytes = 64 * 1024;

// Reads a positive decimal number at `at`, advancing past it.
inline bool read_count(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at > start && text[start] != '0';
}

// The message has the form "line L, column C: <one of the reader's texts>".
inline std::string check_positioned_message(std::string_view message) {
  static constexpr std::array<std::string_view, 20> kTexts = {
      "trailing content after the top-level value",
      "nesting is deeper than this reader accepts",
      "expected a value, found the end of the document",
      "unrecognised literal",
      "expected a number",
      "expected a digit after the decimal point",
      "expected a digit in the exponent",
      "unterminated string",
      "a raw control character is not allowed in a string",
      "unterminated escape",
      "unrecognised escape",
      "truncated \\u escape",
      "a \\u escape is not four hex digits",
      "a low surrogate appears without a high surrogate",
      "a high surrogate is not followed by a low surrogate",
      "expected ',' or ']' in an array",
      "expected a quoted member name",
      "expected ':' after the member name",
      "expected ',' or '}' in an object",
      "the number is too large for a double",
  };
  std::size_t at = 0;
  if (message.substr(0, 5) != "line ") return "message does not start with 'line '";
  at = 5;
  if (!read_count(message, at)) return "no line number";
  if (message.substr(at, 9) != ", column ") return "no ', column '";
  at += 9;
  if (!read_count(message, at)) return "no column number";
  if (message.substr(at, 2) != ": ") return "no ': ' after the column";
  std::string_view text = message.substr(at + 2);
  for (std::string_view known : kTexts)
    if (text == known) return {};
  if (text.starts_with("duplicate member name '") && text.ends_with("'")) return {};
  return "unknown reader text: " + std::string(text);
}

// Reading either fails with a positioned message, or the canonical text reads
// back to the same canonical text, and so do both indented forms.
inline std::string check_parse_json(std::string_view text) {
  json_parse_result parsed = parse_json(text);
  if (!parsed.ok()) return check_positioned_message(parsed.error);
  const std::string canonical = canonical_text(parsed.value);
  json_parse_result again = parse_json(canonical);
  if (!again.ok()) return "canonical text does not read back: " + again.error;
  if (canonical_text(again.value) != canonical) return "canonical text is not stable";
  for (int indent : {0, 2}) {
    std::string indented;
    write_indented(parsed.value, indented, indent, 0);
    json_parse_result back = parse_json(indented);
    if (!back.ok()) return "indented text does not read back: " + back.error;
    if (canonical_text(back.value) != canonical) return "indented text reads as another value";
  }
  return {};
}

// The input is an operation name, a line feed and the request text. The
// reply is exactly one of the two envelopes, written canonically, and reads
// back with the runtime's own reader.
inline std::string check_kiv_call(std::string_view input) {
  std::size_t line_end = input.find('\n');
  std::string operation(input.substr(0, line_end));
  std::string request(line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1));
  char* raw_reply = kiv_call(operation.c_str(), request.c_str());
  if (raw_reply == nullptr) return "no reply";
  const std::string reply = raw_reply;
  kiv_free(raw_reply);

  json_parse_result parsed = parse_json(reply);
  if (!parsed.ok()) return "reply does not read back: " + parsed.error;
  if (canonical_text(parsed.value) != reply) return "reply is not canonical";
  const json_value& envelope = parsed.value;
  if (!envelope.is_object() || envelope.members.size() != 2) return "reply is not a two-member object";
  const json_value& ok = member_of(envelope, "ok");
  if (!ok.is_bool()) return "reply has no boolean ok";
  if (ok.boolean) {
    if (find_member(envelope, "result") == nullptr) return "ok reply without result";
    return {};
  }
  const json_value& error = member_of(envelope, "error");
  if (!error.is_string() || error.string.empty()) return "error reply without a message";
  constexpr std::string_view kNotJson = "the request is not JSON: ";
  if (error.string.starts_with(kNotJson))
    return check_positioned_message(std::string_view(error.string).substr(kNotJson.size()));
  return {};
}

}  // namespace brenmoor::fuzz_checks

#endif  // KIV_FUZZ_RUNTIME_FUZZ_CHECKS_H
