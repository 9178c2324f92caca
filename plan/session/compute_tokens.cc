/*
 * Reads Python text into tokens for the admission check. Tokens::Of refuses bytes that are not
 * UTF-8, converts the text to UTF-16, turns each CR and CR LF into one line feed, refuses any null
 * character, and hands the result to a Reader. Reader::Run walks the text once with the position
 * at_ and sends each unit to Word, Number, String or Operator. It keeps the bracket depth and a
 * stack of indentation widths to decide where Newline, Indent and Dedent go. Every refusal throws
 * NotAdmitted with its line, so the first fault ends the scan.
 */
#include "plan/session/compute_tokens.h"

#include <algorithm>
#include <array>

#include "plan/support/text.h"

namespace kiv {
namespace Compute {
namespace {

// Tried in this order at each position: longer spellings before their prefixes.
constexpr std::array<std::u16string_view, 47> kOperators = {
    u"**=", u"//=", u">>=", u"<<=", u"->", u"**", u"//", u"==", u"!=", u"<=", u">=", u"<<",
    u">>",  u"+=",  u"-=",  u"*=",  u"/=", u"%=", u"&=", u"|=", u"^=", u"@=", u":=", u"...",
    u"+",   u"-",   u"*",   u"/",   u"%",  u"@",  u"&",  u"|",  u"^",  u"~",  u"<",  u">",
    u"(",   u")",   u"[",   u"]",   u"{",  u"}",  u",",  u":",  u".",  u";",  u"="};

constexpr bool IsAsciiDigitUnit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Below base 16 the test is a range from '0': base 8 admits 0 to 7 and base 2 admits 0 and 1; only
// base 16 adds letters, in either case.
bool IsBaseDigit(char16_t c, int base) {
  if (base == 16)
    return IsAsciiDigitUnit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  return c >= u'0' && c < u'0' + base;
}

// -1 marks a unit that is no hex digit; Resolved then treats the escape as too short.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::string Utf8(std::u16string_view text) { return FromUtf16(text); }

// Run moves tokens_ out, so each Reader serves a single Run, as Tokens::Of uses it.
class Reader {
 public:
  Reader(std::u16string text, std::int32_t first_line, bool layout)
      : text_(std::move(text)), line_(first_line), first_line_(first_line), layout_(layout) {}

  std::vector<Token> Run() {
    // Only with layout does the text begin at the start of a logical line; without it no
    // indentation is ever read.
    bool line_start = layout_;
    while (at_ < text_.size()) {
      const char16_t c = text_[at_];
      // Inside brackets a line feed starts no logical line, so indentation is read only at depth
      // zero. A blank line keeps line_start set; otherwise the layout tokens have been given and
      // the line's content follows.
      if (line_start && depth_ == 0) {
        if (StartLine()) continue;
        line_start = false;
        continue;
      }
      if (c == u' ' || c == u'\t') {
        ++at_;
      } else if (c == u'\n') {
        // At most one Newline in a row, none before the first token and none inside brackets, so
        // blank lines and leading comments give nothing.
        if (depth_ == 0 && !tokens_.empty() && tokens_.back().Kind != Kind::Newline && layout_)
          Give(Kind::Newline, "");
        ++line_;
        ++at_;
        line_start = depth_ == 0 && layout_;
      } else if (c == u'#') {
        SkipComment();
      } else if (c == u'\\') {
        // A backslash before a line feed joins two lines: no Newline is given and line_start stays
        // false, so the next line's leading spaces are skipped as plain whitespace.
        if (at_ + 1 < text_.size() && text_[at_ + 1] == u'\n') {
          at_ += 2;
          ++line_;
        } else {
          Refuse("syntax: a backslash outside a string", line_);
        }
      } else if (Tokens::IsLetter(c)) {
        Word();
      } else if (c > 0x7E) {
        Refuse("syntax: a character outside a string or a comment", line_);
      } else if (IsAsciiDigitUnit(c) ||
                 (c == u'.' && at_ + 1 < text_.size() && IsAsciiDigitUnit(text_[at_ + 1]))) {
        Number();
      } else if (c == u'"' || c == u'\'') {
        String("");
      } else {
        Operator();
      }
    }
    // Closes a last line that lacks a line feed, then gives one Dedent for each open level above
    // the base width 0 before the single End.
    if (layout_ && !tokens_.empty() && tokens_.back().Kind != Kind::Newline)
      Give(Kind::Newline, "");
    if (layout_)
      for (std::size_t i = 1; i < widths_.size(); ++i) Give(Kind::Dedent, "");
    Give(Kind::End, "");
    return std::move(tokens_);
  }

 private:
  [[noreturn]] static void Refuse(const std::string& rule, std::int32_t line) {
    throw NotAdmitted(rule, line);
  }

  Token& Give(Kind kind, std::string text) {
    Token token;
    token.Kind = kind;
    token.Text = std::move(text);
    token.Line = line_;
    tokens_.push_back(std::move(token));
    return tokens_.back();
  }

  // At the start of a logical line: indentation, or a blank line skipped.
  // Returns true when the line was blank (still at the start of a line).
  bool StartLine() {
    // Example: with widths_ 0 and 4, a line at width 2 pops 4 and gives one Dedent, then finds 2
    // unequal to 0 and is refused.
    std::size_t end = at_;
    int width = 0;
    for (; end < text_.size() && (text_[end] == u' ' || text_[end] == u'\t'); ++end) {
      if (text_[end] == u'\t') Refuse("syntax: a tab in the indentation", line_);
      ++width;
    }
    // A line holding only spaces, a comment or nothing is blank: its width is never compared, so
    // blank lines may have any indentation.
    if (end == text_.size() || text_[end] == u'\n' || text_[end] == u'#') {
      at_ = end;
      if (at_ < text_.size() && text_[at_] == u'#') SkipComment();
      if (at_ < text_.size()) ++at_;  // the line feed
      ++line_;
      return true;
    }
    if (width > widths_.back()) {
      widths_.push_back(width);
      Give(Kind::Indent, "");
    } else {
      while (width < widths_.back()) {
        widths_.pop_back();
        Give(Kind::Dedent, "");
      }
      if (width != widths_.back()) Refuse("syntax: an indentation that matches no block", line_);
    }
    at_ = end;
    return false;
  }

  // A comment on the first two lines that declares a source encoding would
  // make CPython decode the text otherwise than it was checked here.
  void SkipComment() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != u'\n') ++at_;
    // Only the first two lines of a layout text are searched, counted from first_line_.
    if (!layout_ || line_ > first_line_ + 1) return;
    const std::u16string_view comment(text_.data() + start, at_ - start);
    // Every occurrence of "coding" is tried, and only one followed directly by ':' or '=' is
    // refused.
    for (std::size_t i = comment.find(u"coding"); i != std::u16string_view::npos;
         i = comment.find(u"coding", i + 1)) {
      if (i + 6 < comment.size() && (comment[i + 6] == u':' || comment[i + 6] == u'='))
        Refuse("syntax: an encoding declaration", line_);
    }
  }

  void Word() {
    const std::size_t start = at_;
    while (at_ < text_.size() && (Tokens::IsLetter(text_[at_]) || IsDigit(text_[at_]))) ++at_;
    const std::u16string_view word(text_.data() + start, at_ - start);
    // A word of one or two units right before a quote may be a string prefix: rb"x" is refused as
    // bytes and f'x' read as one string, while a word such as x"y" stays a Name and the quote then
    // opens a separate string.
    if (word.size() <= 2 && at_ < text_.size() && (text_[at_] == u'"' || text_[at_] == u'\'')) {
      std::string prefix;
      bool is_prefix = true;
      for (char16_t unit : word) {
        const char16_t lower = ToLowerInvariant(unit);
        if (lower != u'r' && lower != u'f' && lower != u'b' && lower != u'u') is_prefix = false;
        prefix += static_cast<char>(lower);
      }
      if (is_prefix) {
        String(prefix);
        return;
      }
    }
    Give(Kind::Name, Utf8(word));
  }

  // Digits of a base with single underscores between them; false when an
  // underscore is not followed by a digit.
  bool Digits(int base, bool& any) {
    // An underscore is accepted only after a digit and before another: "1_000" returns true with
    // any set, while "1__0" and a trailing "1_" return false.
    any = false;
    while (at_ < text_.size()) {
      if (text_[at_] == u'_') {
        if (!any || at_ + 1 >= text_.size() || !IsBaseDigit(text_[at_ + 1], base)) return false;
        ++at_;
      } else if (IsBaseDigit(text_[at_], base)) {
        any = true;
        ++at_;
      } else {
        break;
      }
    }
    return true;
  }

  // Number literals are read exactly as CPython reads them, or refused: a
  // literal that CPython would split (0o0for reads as 0o0 and for) must not
  // read here as one constant.
  void Number() {
    const std::size_t start = at_;
    bool any = false;
    bool ok = true;
    const char16_t next = at_ + 1 < text_.size() ? ToLowerInvariant(text_[at_ + 1]) : u'\0';
    // Example: 0x1F reads the digits 1F in base 16; "0x" alone leaves any false and is refused.
    if (text_[at_] == u'0' && (next == u'x' || next == u'o' || next == u'b')) {
      const int base = next == u'x' ? 16 : next == u'o' ? 8 : 2;
      at_ += 2;
      if (at_ < text_.size() && text_[at_] == u'_') ++at_;  // 0x_1f is allowed
      ok = Digits(base, any) && any;
    } else {
      bool whole = false;
      // whole stays false for ".5", which reaches here only when a digit follows the dot.
      ok = Digits(10, whole);
      bool fraction = false;
      bool exponent = false;
      if (ok && at_ < text_.size() && text_[at_] == u'.') {
        ++at_;
        fraction = true;
        bool after = false;
        // "1." is a complete float; digits after the dot are read only when one follows.
        if (at_ < text_.size() && IsAsciiDigitUnit(text_[at_])) ok = Digits(10, after);
      }
      if (ok && at_ < text_.size() && (text_[at_] == u'e' || text_[at_] == u'E')) {
        std::size_t sign = at_ + 1;
        if (sign < text_.size() && (text_[sign] == u'+' || text_[sign] == u'-')) ++sign;
        // The exponent is taken only when a digit follows e or its sign; otherwise the e stays
        // unread and "1e" is refused below as a number run into a name.
        if (sign < text_.size() && IsAsciiDigitUnit(text_[sign])) {
          at_ = sign;
          bool digits = false;
          ok = Digits(10, digits);
          exponent = true;
        }
      }
      // CPython refuses leading zeros in a decimal integer ("012").
      if (ok && whole && !fraction && !exponent && text_[start] == u'0') {
        // A decimal integer starting with 0 must hold only zeros and underscores: "00" and "0_0"
        // pass, "012" fails. A following j sets ok again, and the complex check below then refuses
        // it anyway.
        for (std::size_t i = start; i < at_; ++i)
          if (text_[i] != u'0' && text_[i] != u'_') ok = false;
        if (at_ < text_.size() && (text_[at_] == u'j' || text_[at_] == u'J')) ok = true;
      }
    }
    if (!ok) Refuse("number: a malformed literal", line_);
    if (at_ < text_.size()) {
      const char16_t after = text_[at_];
      if (after == u'j' || after == u'J') Refuse("number: a complex literal", line_);
      // Example: "1if" and "0o0for" are refused whole instead of reading as a number followed by a
      // name.
      if (IsLetter(after) || after == u'_' || IsDigit(after))
        Refuse("syntax: a number run into a name", line_);
    }
    Give(Kind::Number, Utf8(std::u16string_view(text_.data() + start, at_ - start)));
  }

  void String(const std::string& prefix) {
    const std::int32_t start_line = line_;
    // Bytes literals are refused before any of their text is read.
    if (prefix.find('b') != std::string::npos) Refuse("string: a bytes literal", line_);
    const char16_t quote = text_[at_];
    // "" followed by anything other than a third quote is an empty one-quote string.
    const bool triple =
        at_ + 2 < text_.size() && text_[at_ + 1] == quote && text_[at_ + 2] == quote;
    at_ += triple ? 3 : 1;
    const std::size_t start = at_;
    std::size_t end = 0;
    while (true) {
      if (at_ >= text_.size()) Refuse("syntax: a string that never closes", start_line);
      const char16_t c = text_[at_];
      // A backslash skips the next unit whatever it is, so an escaped quote never closes the
      // string, while an escaped line feed still counts a line. A backslash as the very last unit
      // falls through as plain text, and the string is then refused as never closing.
      if (c == u'\\' && at_ + 1 < text_.size()) {
        if (text_[at_ + 1] == u'\n') ++line_;
        at_ += 2;
      } else if (c == quote && !triple) {
        end = at_++;
        break;
      } else if (c == quote && at_ + 2 < text_.size() && text_[at_ + 1] == quote &&
                 text_[at_ + 2] == quote) {
        end = at_;
        at_ += 3;
        break;
      } else if (c == u'\n') {
        if (!triple) Refuse("syntax: a string broken across lines", start_line);
        ++line_;
        ++at_;
      } else {
        ++at_;
      }
    }
    const std::u16string_view raw(text_.data() + start, end - start);
    Token token;
    token.Kind = Kind::String;
    token.Text = Utf8(raw);
    token.Line = start_line;
    token.Prefix = prefix;
    const bool is_raw = prefix.find('r') != std::string::npos;
    // Text keeps the escapes as written while Value resolves them unless the prefix holds r; both
    // are searched for "__", so neither the written nor the resolved form can carry it.
    token.Value = is_raw ? token.Text : Resolved(raw, start_line);
    if (token.Text.find("__") != std::string::npos || token.Value.find("__") != std::string::npos)
      Refuse("string: a string holding __", start_line);
    // Fields are checked on the raw text, before any escape is resolved.
    if (prefix.find('f') != std::string::npos) Formatted(raw, quote, token);
    tokens_.push_back(std::move(token));
  }

  // The value of a string's text with its escapes resolved as CPython does,
  // so that "\x5f_" is judged as the "__" it becomes. A named escape
  // ("\N{LOW LINE}") is refused: its value needs the Unicode name table.
  static std::string Resolved(std::u16string_view raw, std::int32_t line) {
    std::u16string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A backslash that ends the text is kept as it is.
      if (raw[i] != u'\\' || i + 1 >= raw.size()) {
        out += raw[i];
        continue;
      }
      const char16_t e = raw[++i];
      int count = 0;
      switch (e) {
        // An escaped line feed vanishes from the value, joining the lines.
        case u'\n': continue;
        case u'\\': out += u'\\'; continue;
        case u'\'': out += u'\''; continue;
        case u'"': out += u'"'; continue;
        case u'a': out += u'\a'; continue;
        case u'b': out += u'\b'; continue;
        case u'f': out += u'\f'; continue;
        case u'n': out += u'\n'; continue;
        case u'r': out += u'\r'; continue;
        case u't': out += u'\t'; continue;
        case u'v': out += u'\v'; continue;
        case u'N': throw NotAdmitted("string: a named escape", line);
        case u'x': count = 2; break;
        case u'u': count = 4; break;
        case u'U': count = 8; break;
        default: break;
      }
      if (count > 0) {
        char32_t value = 0;
        // All count hex digits must lie inside raw: for "\x5f" (size 4) the x is at 1, and 1 + 2 <
        // 4 holds.
        bool ok = i + static_cast<std::size_t>(count) < raw.size();
        for (int k = 1; ok && k <= count; ++k) {
          const int digit = HexValue(raw[i + k]);
          if (digit < 0) ok = false;
          else value = value * 16 + static_cast<char32_t>(digit);
        }
        if (!ok) {  // CPython refuses it; keep the characters
          out += u'\\';
          out += e;
          continue;
        }
        i += count;
        std::string utf8;
        AppendUtf8(utf8, value);
        out += ToUtf16(utf8);
      } else if (e >= u'0' && e <= u'7') {
        // Up to three octal digits: "\101" gives 1·64 + 0·8 + 1 = 65, and in "\1018" the 8 stays
        // as text.
        char32_t value = e - u'0';
        for (int k = 0; k < 2 && i + 1 < raw.size() && raw[i + 1] >= u'0' && raw[i + 1] <= u'7'; ++k)
          value = value * 8 + (raw[++i] - u'0');
        std::string utf8;
        AppendUtf8(utf8, value);
        out += ToUtf16(utf8);
      } else {
        out += u'\\';
        out += e;
      }
    }
    return Utf8(out);
  }

  // Checks a formatted string's replacement fields and fills the token's
  // Parts. A field may not hold "#", a backslash or the string's own quote:
  // newer CPython reads such a field differently from older ones and from
  // this reader, which could hide code from the check.
  static void Formatted(std::u16string_view value, char16_t quote, Token& token) {
    const std::int32_t line = token.Line;
    const std::size_t n = value.size();
    std::size_t i = 0;
    while (i < n) {
      const char16_t c = value[i];
      // "}}" is a literal brace; a lone } outside a field is refused.
      if (c == u'}') {
        if (i + 1 < n && value[i + 1] == u'}') {
          i += 2;
          continue;
        }
        throw NotAdmitted("syntax: a lone } in a formatted string", line);
      }
      if (c != u'{') {
        ++i;
        continue;
      }
      if (i + 1 < n && value[i + 1] == u'{') {
        i += 2;
        continue;
      }
      // The expression runs to a !, : or } at bracket depth zero outside quotes, so in
      // f"{d['a:b']}" it ends at the closing brace, not at the colon.
      const std::size_t start = ++i;
      int depth = 0;
      char16_t quoted = 0;
      for (; i < n; ++i) {
        const char16_t d = value[i];
        if (quoted != 0) {
          if (d == quoted) quoted = 0;
        } else if (d == u'"' || d == u'\'') {
          quoted = d;
        } else if (d == u'(' || d == u'[' || d == u'{') {
          ++depth;
        } else if ((d == u')' || d == u']' || d == u'}') && depth > 0) {
          --depth;
        } else if (depth == 0 && (d == u'!' || d == u':' || d == u'}')) {
          break;
        }
      }
      if (i >= n) throw NotAdmitted("syntax: a formatted string's field never closes", line);
      const std::u16string_view expression = value.substr(start, i - start);
      if (TrimWhiteSpace(Utf8(expression)).empty())
        throw NotAdmitted("syntax: an empty field in a formatted string", line);
      if (expression.find(u'#') != std::u16string_view::npos)
        throw NotAdmitted("string: a formatted string's field holding a comment", line);
      if (expression.find(u'\\') != std::u16string_view::npos)
        throw NotAdmitted("string: a formatted string's field holding a backslash", line);
      if (expression.find(quote) != std::u16string_view::npos)
        throw NotAdmitted("string: a formatted string's field holding its own quote", line);
      // Every field of the string gets the line on which the string starts.
      token.Parts.emplace_back(Utf8(expression), line);
      if (value[i] == u'!') {
        // Only !r, !s and !a are accepted; both units are then skipped.
        if (i + 1 >= n || (value[i + 1] != u'r' && value[i + 1] != u's' && value[i + 1] != u'a'))
          throw NotAdmitted("syntax: a conversion in a formatted string", line);
        i += 2;
      }
      if (i < n && value[i] == u':') {
        // A format spec runs to the next }; a { inside it would open a nested field and is
        // refused.
        for (++i; i < n && value[i] != u'}'; ++i)
          if (value[i] == u'{') throw NotAdmitted("string: a nested format", line);
        if (i >= n) throw NotAdmitted("syntax: a formatted string's field never closes", line);
      }
      if (i >= n || value[i] != u'}')
        throw NotAdmitted("syntax: a formatted string's field never closes", line);
      ++i;
    }
  }

  void Operator() {
    const std::u16string_view rest(text_.data() + at_, text_.size() - at_);
    for (std::u16string_view op : kOperators) {
      if (rest.substr(0, op.size()) != op) continue;
      // depth_ counts open brackets of every kind and never drops below zero; it decides whether a
      // line feed ends a logical line.
      if (op == u"(" || op == u"[" || op == u"{") ++depth_;
      if ((op == u")" || op == u"]" || op == u"}") && depth_ > 0) --depth_;
      Give(Kind::Op, Utf8(op));
      at_ += op.size();
      return;
    }
    // A unit that starts no operator, such as '$' or '?', is refused and named in the message.
    Refuse("syntax: '" + Utf8(rest.substr(0, 1)) + "'", line_);
  }

  std::u16string text_;
  std::size_t at_ = 0;
  std::int32_t line_;
  // Kept so that SkipComment can tell the first two lines of the text.
  std::int32_t first_line_;
  bool layout_;
  int depth_ = 0;
  // The base width 0 is never popped: widths are never negative, so the Dedent loop stops at it.
  std::vector<int> widths_{0};
  std::vector<Token> tokens_;
};

}  // namespace

std::string_view NameOf(Kind kind) {
  switch (kind) {
    case Kind::Name: return "Name";
    case Kind::Number: return "Number";
    case Kind::String: return "String";
    case Kind::Op: return "Op";
    case Kind::Newline: return "Newline";
    case Kind::Indent: return "Indent";
    case Kind::Dedent: return "Dedent";
    case Kind::End: return "End";
  }
  // Reached only for a value outside the enumerators.
  return "End";
}

namespace Tokens {

bool IsLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit == u'_';
}

std::vector<Token> Of(std::string_view source, std::int32_t first_line, bool layout) {
  // CPython refuses a source that is not UTF-8; so does the check, rather
  // than reading a replacement character where the bytes hold none.
  std::int32_t line = first_line;
  // DecodeUtf8 moves at past each character, since the loop has no other step. A replacement
  // character decoded from exactly three bytes (the UTF-8 length of U+FFFD) counts as written in
  // the text; from any other length it is refused.
  for (std::size_t at = 0; at < source.size();) {
    const std::size_t start = at;
    // Lines are counted the way the conversion below will break them: a lone CR or an LF ends a
    // line, and CR LF counts once, through its LF.
    if (source[at] == '\n' || (source[at] == '\r' && (at + 1 == source.size() || source[at + 1] != '\n')))
      ++line;
    if (DecodeUtf8(source, at) == kReplacementCharacter && at - start != 3)
      throw NotAdmitted("syntax: text that is not UTF-8", line);
  }
  std::u16string text;
  const std::u16string units = ToUtf16(source);
  text.reserve(units.size());
  // After this only line feeds end lines, which is all the Reader checks for.
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\r') {
      text += u'\n';
      if (i + 1 < units.size() && units[i + 1] == u'\n') ++i;
    } else {
      text += units[i];
    }
  }
  // CPython reads a file only up to a null character on its line (older
  // versions) or refuses it (newer ones): either way not the text checked
  // here, even inside a string or a comment.
  if (const std::size_t nul = text.find(u'\0'); nul != std::u16string::npos) {
    const auto breaks = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), u'\n');
    throw NotAdmitted("syntax: a null character", first_line + static_cast<std::int32_t>(breaks));
  }
  return Reader(std::move(text), first_line, layout).Run();
}

}  // namespace Tokens
}  // namespace Compute
}  // namespace kiv
