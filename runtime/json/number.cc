// Number text in both directions, without the C library's locale: the runtime
// is loaded into hosts that may have called setlocale, and a comma decimal
// separator must not change a digest. std::to_chars with a precision gives the
// same text as printf's "%.*g" in the C locale; std::from_chars is correctly
// rounded like strtod.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "runtime/json/json.h"
#include "runtime/json/number.h"

namespace brenmoor {
namespace {

// 2^53: beyond it not every integer is a double, so integral values above it
// are written in exponent form like any other double.
constexpr double kLargestExactInteger = 9007199254740992.0;

// Decimal order of magnitude of a grammar-checked number text: the value lies
// in [10^(order-1), 10^order). Only its sign matters, so the exponent's digits
// saturate instead of overflowing.
long long decimal_order(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  long long order = 0;
  bool seen_nonzero = false;
  long long leading_fraction_zeros = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (text[at] != '0') seen_nonzero = true;
    if (seen_nonzero) ++order;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      if (!seen_nonzero && text[at] == '0') ++leading_fraction_zeros;
      else seen_nonzero = true;
    }
  }
  if (order == 0) order = -leading_fraction_zeros;
  long long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    for (; at < text.size(); ++at) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[at] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return order + exponent;
}

// Writes "%.<precision>g" of a finite value at `at` (room for 24 bytes);
// returns its end when it reads back exactly (always at precision 17), else
// nullptr.
char* put_at_precision(double value, int precision, char* at) {
  auto written = std::to_chars(at, at + kLongestJsonNumber, value, std::chars_format::general,
                               precision);
  double back = 0;
  auto read = std::from_chars(at, written.ptr, back);
  if (precision < 17 && (read.ec != std::errc() || back != value)) return nullptr;
  return written.ptr;
}

// The value of a grammar-checked text without an exponent whose digits, all
// together, number at most 15: the digits form an integer below 2^53 and the
// fraction a power of ten up to 10^15, both exact doubles, so one division
// gives the correctly rounded value, the same double from_chars returns.
std::optional<double> short_decimal_value(std::string_view text) {
  constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t at = text.front() == '-' ? 1 : 0;
  std::uint64_t digits = 0;
  int digit_count = 0;
  int fraction_digits = 0;
  bool in_fraction = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '.') {
      in_fraction = true;
      continue;
    }
    if (c < '0' || c > '9' || ++digit_count > 15) return std::nullopt;  // an exponent, or long
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (in_fraction) ++fraction_digits;
  }
  double value = static_cast<double>(digits) / kPowersOfTen[fraction_digits];
  return text.front() == '-' ? -value : value;
}

// Writes "%.15g" of a finite value from its shortest round-trip digits when
// there are at most 15 of them, and returns the end; else nullptr. Such
// digits are what %.15g rounds to: a normal double's spacing is finer than
// the 15-digit grid, so the shortest digits within half a spacing of the
// value are the grid point nearest to it. Subnormals are coarser: not for
// them. Laid out as %g does: fixed for decimal
// exponents from -4 to 14, else d.ddde+XX with at least two exponent digits.
char* put_short_shortest(double value, char* at) {
  std::array<char, 32> scientific;
  const auto written = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                     value, std::chars_format::scientific);
  const char* p = scientific.data();
  const char* const end = written.ptr;
  std::array<char, 17> digits;
  int count = 0;
  const bool negative = *p == '-';
  if (negative) ++p;
  for (; p != end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    if (count == 15) return nullptr;
    digits[static_cast<std::size_t>(count++)] = *p;
  }
  ++p;  // 'e'
  const bool negative_exponent = *p++ == '-';
  int exponent = 0;
  for (; p != end; ++p) exponent = exponent * 10 + (*p - '0');
  if (negative_exponent) exponent = -exponent;

  if (negative) *at++ = '-';
  if (exponent < -4 || exponent >= 15) {
    *at++ = digits[0];
    if (count > 1) {
      *at++ = '.';
      std::memcpy(at, digits.data() + 1, static_cast<std::size_t>(count - 1));
      at += count - 1;
    }
    *at++ = 'e';
    *at++ = negative_exponent ? '-' : '+';
    const int magnitude = negative_exponent ? -exponent : exponent;
    if (magnitude < 10) *at++ = '0';
    return std::to_chars(at, at + 4, magnitude).ptr;
  }
  if (exponent < 0) {
    *at++ = '0';
    *at++ = '.';
    for (int i = -1; i > exponent; --i) *at++ = '0';
    std::memcpy(at, digits.data(), static_cast<std::size_t>(count));
    return at + count;
  }
  // exponent + 1 digits before the point, padded with zeros.
  for (int i = 0; i <= exponent; ++i) *at++ = i < count ? digits[static_cast<std::size_t>(i)] : '0';
  if (count > exponent + 1) {
    *at++ = '.';
    std::memcpy(at, digits.data() + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
    at += count - exponent - 1;
  }
  return at;
}

}  // namespace

std::optional<double> json_number_from_text(std::string_view text) {
  if (std::optional<double> value = short_decimal_value(text)) return value;
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc()) return value;
  if (result.ec != std::errc::result_out_of_range) return std::nullopt;
  if (decimal_order(text) > 0) return std::nullopt;  // overflow: would be an infinity
  return text.front() == '-' ? -0.0 : 0.0;           // underflow rounds to zero
}

std::optional<std::int64_t> int64_of(double value) {
  // The int64 range is [-2^63, 2^63); both bounds are exact doubles.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!std::isfinite(value) || value < -kTwoTo63 || value >= kTwoTo63) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

char* put_json_number(double value, char* at) {
  if (!std::isfinite(value)) {
    std::memcpy(at, "null", 4);
    return at + 4;
  }
  if (value >= -kLargestExactInteger && value <= kLargestExactInteger &&
      std::trunc(value) == value) {
    return std::to_chars(at, at + kLongestJsonNumber, static_cast<std::int64_t>(value)).ptr;
  }
  if (std::fabs(value) >= std::numeric_limits<double>::min()) {
    if (char* end = put_short_shortest(value, at)) return end;
  } else if (char* end = put_at_precision(value, 15, at)) {
    return end;
  }
  if (char* end = put_at_precision(value, 16, at)) return end;
  return put_at_precision(value, 17, at);
}

void append_json_number(double value, std::string& out) {
  std::array<char, kLongestJsonNumber> buffer;
  out.append(buffer.data(), put_json_number(value, buffer.data()));
}

std::string format_json_number(double value) {
  std::string text;
  append_json_number(value, text);
  return text;
}

}  // namespace brenmoor
