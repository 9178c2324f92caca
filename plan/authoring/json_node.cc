/*
 * Implements JsonNode's factories, its conversion from a parsed JsonValue, member editing and
 * writing through a JsonWriter. Scalars keep their JSON text in `text_`: numbers as a lexeme
 * written raw, booleans as "true" or "false". Arrays live in `items_`, and objects in an ordered
 * vector of name/value pairs that Find, Set and Remove search linearly. FromDouble builds its own
 * decimal form from `std::to_chars` output.
 */
#include "plan/authoring/json_node.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv {

JsonNode JsonNode::Boolean(bool value) {
  JsonNode node;
  node.kind_ = JsonKind::kBoolean;
  // Booleans are stored as text, so boolean() compares against "true" and text() returns the word.
  node.text_ = value ? "true" : "false";
  return node;
}

JsonNode JsonNode::String(std::string text) {
  JsonNode node;
  node.kind_ = JsonKind::kString;
  node.text_ = std::move(text);
  return node;
}

// `std::to_string` gives plain decimal, so -42 is written "-42".
JsonNode JsonNode::Integer(std::int64_t value) { return NumberText(std::to_string(value)); }

JsonNode JsonNode::FromDouble(double value) {
  if (!std::isfinite(value))
    throw Error(ErrorKind::kArgument, "value: a number that is not finite cannot be written as JSON");
  // The shortest round-trip digits, in scientific form: [-]d[.ddd]e[+-]x.
  char buffer[64];
  // With a format but no precision, `to_chars` gives the shortest round-trip digits, e.g. 1234.5
  // becomes "1.2345e+03".
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  // atoi reads the signed exponent after 'e': "+03" gives 3 and "-05" gives -5.
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  std::string sign;
  if (!mantissa.empty() && mantissa.front() == '-') {
    sign = "-";
    mantissa.remove_prefix(1);
  }
  std::string digits;
  // Only the significant digits remain: "1.2345" becomes "12345".
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);

  std::string out = sign;
  // Exponents -4 through 14 are written in plain decimal; 0.0 arrives as "0e+00", takes this
  // branch and becomes "0".
  if (exponent > -5 && exponent < 15) {
    if (exponent < 0) {
      // For 1.5e-04, the digits are "15" and the exponent is -4, giving "0." plus three zeros plus
      // "15", i.e. "0.00015".
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      // `whole` is the number of digits before the point: 1.2345e+03 gives 4 and "1234.5", while
      // 1e+02 pads "1" to "100".
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
      }
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    // The exponent is padded to two digits: 1e-05 becomes "1E-05" and 1.5e+20 becomes "1.5E+20".
    out += exponent < 0 ? "E-" : "E+";
    const std::string magnitude = std::to_string(std::abs(exponent));
    if (magnitude.size() < 2) out += '0';
    out += magnitude;
  }
  return NumberText(std::move(out));
}

JsonNode JsonNode::NumberText(std::string lexeme) {
  JsonNode node;
  node.kind_ = JsonKind::kNumber;
  node.text_ = std::move(lexeme);
  return node;
}

JsonNode JsonNode::Array() {
  JsonNode node;
  node.kind_ = JsonKind::kArray;
  return node;
}

JsonNode JsonNode::Object() {
  JsonNode node;
  node.kind_ = JsonKind::kObject;
  return node;
}

JsonNode JsonNode::From(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::kNull: return JsonNode();
    case JsonKind::kBoolean: return Boolean(value.boolean());
    case JsonKind::kNumber: return NumberText(std::string(value.raw()));
    case JsonKind::kString: return String(value.string());
    case JsonKind::kArray: {
      JsonNode node = Array();
      node.items_.reserve(value.items().size());
      for (const JsonValue& item : value.items()) node.items_.push_back(From(item));
      return node;
    }
    case JsonKind::kObject: {
      // Indexed, so a document of many members reads in linear time.
      JsonNode node = Object();
      std::unordered_map<std::string_view, std::size_t> at;
      for (const JsonMember& member : value.members()) {
        // The first occurrence of a name fixes its position; a later repeat overwrites the value
        // at that slot, so only the last value survives.
        const auto [it, fresh] = at.try_emplace(member.name, node.members_.size());
        if (fresh)
          node.members_.emplace_back(member.name, From(member.value));
        else
          node.members_[it->second].second = From(member.value);
      }
      return node;
    }
  }
  // Reached only for a kind outside the cases above, which then becomes null.
  return JsonNode();
}

JsonNode& JsonNode::Add(JsonNode item) {
  items_.push_back(std::move(item));
  return items_.back();
}

const JsonNode* JsonNode::Find(std::string_view name) const {
  for (const auto& [key, value] : members_)
    if (key == name) return &value;
  return nullptr;
}

JsonNode* JsonNode::Find(std::string_view name) {
  // Delegates to the const lookup; the cast is sound because `*this` is non-const here.
  return const_cast<JsonNode*>(static_cast<const JsonNode&>(*this).Find(name));
}

JsonNode& JsonNode::Set(std::string_view name, JsonNode value) {
  // Replacing in place keeps the member's original position in the written order.
  if (JsonNode* existing = Find(name)) {
    *existing = std::move(value);
    return *existing;
  }
  members_.emplace_back(std::string(name), std::move(value));
  return members_.back().second;
}

JsonNode& JsonNode::Append(std::string name, JsonNode value) {
  // No duplicate check: with a repeated name, Find, Set and Remove only ever see the first pair.
  members_.emplace_back(std::move(name), std::move(value));
  return members_.back().second;
}

bool JsonNode::Remove(std::string_view name) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->first == name) {
      // Only the first member with that name is removed.
      members_.erase(it);
      return true;
    }
  }
  return false;
}

void JsonNode::Write(JsonWriter& writer) const {
  switch (kind_) {
    case JsonKind::kNull: writer.Null(); break;
    case JsonKind::kBoolean: writer.Bool(boolean()); break;
    // The lexeme is written as stored, with no re-validation; NumberText's caller must vouch for
    // it.
    case JsonKind::kNumber: writer.Raw(text_); break;
    case JsonKind::kString: writer.String(text_); break;
    case JsonKind::kArray:
      writer.BeginArray();
      for (const JsonNode& item : items_) item.Write(writer);
      writer.EndArray();
      break;
    case JsonKind::kObject:
      writer.BeginObject();
      for (const auto& [name, value] : members_) {
        writer.Key(name);
        value.Write(writer);
      }
      writer.EndObject();
      break;
  }
}

}  // namespace kiv
