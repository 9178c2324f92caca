// The tokenizer of generated calculation code, the first stage of admission
// (compute_admission.h). It turns Python text into tokens with line numbers,
// with the layout tokens that indentation implies, and already refuses what
// no admitted program may hold: text that is not UTF-8, tabs in indentation,
// characters outside ASCII outside strings and comments, bytes and complex
// literals, malformed number literals and numbers run into names (so that no
// literal reads differently here and in CPython), encoding declarations and
// null characters (which make CPython read other text than was checked),
// strings that hold "__" once their escapes are resolved, named escapes, and
// formatted strings whose fields are malformed or hold comments, backslashes
// or their own quote.
//
// Refusals raise Compute::NotAdmitted with the refusal text and its line.
// Cost is linear in the text; nothing is kept between calls (thread-safe).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv {
namespace Compute {

// A refusal inside admission: the rule text (also the message) and its line.
// Rule() is the whole text, a zero byte included (what() stops at one).
class NotAdmitted : public std::runtime_error {
 public:
  NotAdmitted(const std::string& rule, std::int32_t line)
      : std::runtime_error(rule), rule_(std::make_shared<const std::string>(rule)), line_(line) {}
  std::string_view Rule() const noexcept { return *rule_; }
  std::int32_t Line() const noexcept { return line_; }

 private:
  std::shared_ptr<const std::string> rule_;
  std::int32_t line_;
};

// The admitter names a missing token kind in lower case ("newline expected").
enum class Kind { Name, Number, String, Op, Newline, Indent, Dedent, End };

std::string_view NameOf(Kind kind);

struct Token {
  Compute::Kind Kind = Kind::End;
  // A name or number as written; a string's characters between its quotes
  // as written (escapes kept); an operator; empty for layout tokens.
  std::string Text;
  std::int32_t Line = 0;
  // For a formatted string: each replacement field's expression text with
  // the line on which the string starts.
  std::vector<std::pair<std::string, std::int32_t>> Parts;
  // For a string: its value with escapes resolved (the text itself when raw).
  std::string Value;
  // For a string: its prefix, lower-cased ("", "r", "f", "fr", ...).
  std::string Prefix;
};

namespace Tokens {

// The tokens of `source`, always ending with one End token. Lines count from
// `first_line`. With `layout` off (the fields of formatted strings) no
// Newline, Indent or Dedent is given and no encoding declaration is sought.
std::vector<Token> Of(std::string_view source, std::int32_t first_line, bool layout);

// "a" to "z", "A" to "Z" and "_": the letters that start a name.
bool IsLetter(char16_t unit);

}  // namespace Tokens
}  // namespace Compute
}  // namespace kiv
