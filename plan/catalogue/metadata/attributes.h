// Custom attributes and constants (ECMA-335 II.23.3, II.22.9): the simple
// name of an attribute's type, read without resolving anything, and the
// decoded constructor and named arguments (booleans, characters, integers,
// floating point, strings, System.Type names, enumerations, boxed objects
// and arrays of these). Decimal and date-time defaults, which compilers
// write as DecimalConstantAttribute and DateTimeConstantAttribute, are read
// here too.
//
// Limits: array counts larger than the bytes left and boxed values nested
// deeper than kMaxSignatureDepth are refused. A malformed blob raises
// kiv::Error (kFormat); an enumeration whose assembly is not among the
// search paths raises the load context's error. Single-threaded, like the
// context it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/catalogue/metadata/load_context.h"

namespace kiv {
namespace metadata {

struct AttributeValue {
  enum class Kind {
    kNull,
    kBoolean,
    kChar,
    kSigned,
    kUnsigned,
    kReal,
    kString,
    kType,
    kEnum,
    kArray
  };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::int64_t signed_value = 0;     // kSigned, and kEnum of a signed type
  std::uint64_t unsigned_value = 0;  // kChar, kUnsigned, and kEnum of an unsigned type
  double real = 0;
  // kString: the text; kType: the type's name; kEnum: the enumeration's name.
  std::string text;
  std::vector<AttributeValue> items;  // kArray
};

struct NamedArgument {
  bool is_field = false;
  std::string name;
  AttributeValue value;
};

struct AttributeData {
  std::vector<AttributeValue> fixed;
  std::vector<NamedArgument> named;
};

// The simple name of the type whose constructor a custom attribute row
// calls ("DescriptionAttribute").
std::string AttributeTypeName(const AssemblyFile& file, std::uint32_t attribute);
// The arguments of a custom attribute row.
AttributeData ReadAttribute(LoadContext& context, const AssemblyFile& file,
                            std::uint32_t attribute);
// The value of a constant row (null for a null reference).
AttributeValue ReadConstant(const AssemblyFile& file, std::uint32_t constant);
// The decimal that DecimalConstantAttribute's five arguments (scale, sign,
// high, middle and low 32 bits) spell, as text ("-12.50"); nullopt when
// the arguments are not of that shape.
std::optional<std::string> DecimalText(const AttributeData& data);

// One parameter of a method definition.
struct ParameterInfo {
  std::optional<std::string> name;  // absent when the parameter has no row
  TypeSig type;
  bool has_default = false;
  AttributeValue default_value;  // a decimal default reads as its text
};

// The parameters of a method definition, in order. A parameter has a
// default when its row carries a constant, or a decimal or date-time
// constant attribute.
std::vector<ParameterInfo> ReadParameters(LoadContext& context, const AssemblyFile& file,
                                          std::uint32_t method);

}  // namespace metadata
}  // namespace kiv
