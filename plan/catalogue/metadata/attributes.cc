/*
 * Decodes custom attribute blobs and constant rows into AttributeValue trees, and builds each
 * method parameter's name, type and default. ReadAttribute reads the constructor's method
 * signature and maps each parameter type to a SerType with FromSig. It then reads the fixed
 * arguments in signature order, followed by the named arguments, each of which carries its own
 * SerType that ReadSerType reads from the blob. ReadValue walks a SerType recursively and hands
 * integer widths to ReadIntegral. ReadParameters matches signature parameters to Param rows by
 * sequence number, then looks for defaults first in the Constant table and then in decimal and
 * date-time constant attributes.
 */
#include "plan/catalogue/metadata/attributes.h"

#include <bit>
#include <cstring>

#include "plan/support/errors.h"
#include "plan/support/text.h"

namespace kiv {
namespace metadata {
namespace {

using Kind = AttributeValue::Kind;

// The two-byte prolog that every non-empty attribute blob starts with; ReadAttribute refuses a
// blob that lacks it.
constexpr std::uint16_t kAttributeProlog = 0x0001;
// An array count of all ones marks a null array, which reads as a kNull value rather than as an
// empty array.
constexpr std::uint32_t kNullArray = 0xFFFFFFFF;
// This byte in place of a compressed length marks a null string, for which SerString returns
// nullopt.
constexpr std::uint8_t kNullString = 0xFF;
// Decimals carry at most 28 digits after the point.
constexpr int kMaxDecimalScale = 28;

// How a value is laid out in a custom attribute blob.
struct SerType {
  // An element type code, or one of the kSer codes for System.Type, a boxed object or an
  // enumeration.
  std::uint8_t code = 0;
  // Used only when code is kSerEnum; ReadIntegral reads the value at this width.
  ElementType underlying = kI4;  // of an enumeration
  std::string enum_name;
  // Holds exactly one entry, the element layout, when code is kSzArray; it is empty otherwise.
  std::vector<SerType> element;  // of an array
};

// Relies on the codes from kChar to kU8 being contiguous, so boolean falls outside and ReadValue
// handles it separately.
bool IsIntegral(std::uint8_t code) { return code >= kChar && code <= kU8; }

// These codes need no further bytes to describe them, so ReadSerType returns as soon as it reads
// one.
bool IsPrimitive(std::uint8_t code) { return code >= kBoolean && code <= kString; }

// Peeks one byte without consuming it, so the null marker can be told apart from a length;
// otherwise reads a compressed length and then that many bytes.
std::optional<std::string> SerString(ByteReader& reader) {
  if (!reader.at_end() &&
      static_cast<std::uint8_t>(reader.bytes()[reader.position()]) == kNullString) {
    reader.U8();
    return std::nullopt;
  }
  const std::uint32_t length = reader.CompressedUnsigned();
  const std::string_view text = reader.Take(length);
  if (!IsValidUtf8(text)) Malformed("a string in an attribute is not valid UTF-8");
  return std::string(text);
}

// The full name is copied into every kEnum value that ReadValue builds from this layout.
SerType EnumType(TypeHandle type) {
  SerType ser;
  ser.code = kSerEnum;
  ser.underlying = LoadContext::EnumUnderlying(type);
  ser.enum_name = type.file->TypeFullName(type.row);
  return ser;
}

// Reads a layout written in the blob itself, as named arguments and boxed values carry. The depth
// counts arrays and boxes, so a chain of array codes cannot recurse without bound. An enumeration
// is given by name and resolved through the context.
SerType ReadSerType(ByteReader& reader, LoadContext& context, const AssemblyFile& file, int depth) {
  if (depth > kMaxSignatureDepth) Malformed("attribute values nest too deeply");
  SerType ser;
  ser.code = reader.U8();
  if (IsPrimitive(ser.code) || ser.code == kSerType || ser.code == kSerBoxed) return ser;
  if (ser.code == kSzArray) {
    ser.element.push_back(ReadSerType(reader, context, file, depth + 1));
    return ser;
  }
  if (ser.code == kSerEnum) {
    const std::optional<std::string> name = SerString(reader);
    if (!name) Malformed("an enumeration argument names no type");
    return EnumType(context.ResolveName(file, *name));
  }
  Malformed("unknown type of an attribute argument");
}

// Maps a constructor parameter type to its blob layout. Class parameters are accepted only for
// System.Type and System.Object, and a value type must be an enumeration.
SerType FromSig(const TypeSig& sig, LoadContext& context, const AssemblyFile& file) {
  SerType ser;
  if (IsPrimitive(sig.kind)) {
    ser.code = sig.kind;
    return ser;
  }
  switch (sig.kind) {
    case kObject:
      ser.code = kSerBoxed;
      return ser;
    case kSzArray:
      ser.code = kSzArray;
      ser.element.push_back(FromSig(sig.items.at(0), context, file));
      return ser;
    case kClass: {
      // The name is taken from the row without resolving it, which is enough to recognise the two
      // accepted classes.
      const std::string name = LoadContext::RowFullName(file, sig.type);
      if (name == "System.Type")
        ser.code = kSerType;
      else if (name == "System.Object")
        ser.code = kSerBoxed;
      else
        Malformed("an attribute constructor takes a class that is not System.Type");
      return ser;
    }
    case kValueType: {
      // Resolving is needed here because telling an enumeration from another structure takes its
      // definition.
      const TypeHandle type = context.Resolve(file, sig.type);
      if (!LoadContext::IsEnum(type)) Malformed("an attribute constructor takes a structure");
      return EnumType(type);
    }
    default:
      Malformed("an attribute constructor takes a type attributes cannot hold");
  }
}

// Stores unsigned widths in unsigned_value and signed widths, sign-extended, in signed_value; for
// example an I1 byte 0xFE becomes -2. A char keeps its 16-bit code unit in unsigned_value.
void ReadIntegral(ByteReader& reader, ElementType type, AttributeValue& value) {
  switch (type) {
    case kBoolean:
      value.unsigned_value = reader.U8();
      return;
    case kChar:
    case kU2:
      value.unsigned_value = reader.U16();
      return;
    case kU1:
      value.unsigned_value = reader.U8();
      return;
    case kU4:
      value.unsigned_value = reader.U32();
      return;
    case kU8:
      value.unsigned_value = reader.U64();
      return;
    case kI1:
      value.signed_value = static_cast<std::int8_t>(reader.U8());
      return;
    case kI2:
      value.signed_value = static_cast<std::int16_t>(reader.U16());
      return;
    case kI4:
      value.signed_value = static_cast<std::int32_t>(reader.U32());
      return;
    case kI8:
      value.signed_value = static_cast<std::int64_t>(reader.U64());
      return;
    default:
      Malformed("an integral value of no integral type");
  }
}

bool IsSigned(ElementType type) { return type == kI1 || type == kI2 || type == kI4 || type == kI8; }

// A null string, System.Type or array comes back as the default kNull value.
AttributeValue ReadValue(ByteReader& reader, const SerType& type, LoadContext& context,
                         const AssemblyFile& file, int depth) {
  if (depth > kMaxSignatureDepth) Malformed("attribute values nest too deeply");
  AttributeValue value;
  switch (type.code) {
    case kBoolean:
      value.kind = Kind::kBoolean;
      value.boolean = reader.U8() != 0;
      return value;
    case kR4:
      value.kind = Kind::kReal;
      value.real = std::bit_cast<float>(reader.U32());
      return value;
    case kR8:
      value.kind = Kind::kReal;
      value.real = std::bit_cast<double>(reader.U64());
      return value;
    case kString:
    case kSerType: {
      std::optional<std::string> text = SerString(reader);
      if (!text) return value;
      value.kind = type.code == kString ? Kind::kString : Kind::kType;
      value.text = std::move(*text);
      return value;
    }
    case kSerBoxed: {
      // A boxed value gives its own type first and then the value; both steps raise the depth.
      const SerType inner = ReadSerType(reader, context, file, depth + 1);
      return ReadValue(reader, inner, context, file, depth + 1);
    }
    case kSerEnum:
      value.kind = Kind::kEnum;
      // The enumeration's name goes into text and its number into the signed or unsigned field,
      // according to the underlying type.
      value.text = type.enum_name;
      ReadIntegral(reader, type.underlying, value);
      return value;
    case kSzArray: {
      // The array count is a plain four-byte value, not a compressed one.
      const std::uint32_t count = reader.U32();
      if (count == kNullArray) return value;
      // Every element takes at least one byte.
      if (count > reader.remaining()) Malformed("an attribute array is longer than its blob");
      value.kind = Kind::kArray;
      value.items.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i)
        value.items.push_back(ReadValue(reader, type.element.at(0), context, file, depth + 1));
      return value;
    }
    default:
      if (!IsIntegral(type.code)) Malformed("unknown type of an attribute argument");
      // Char gets its own kind even though ReadIntegral stores it like an unsigned value.
      value.kind = type.code == kChar                              ? Kind::kChar
                   : IsSigned(static_cast<ElementType>(type.code)) ? Kind::kSigned
                                                                   : Kind::kUnsigned;
      ReadIntegral(reader, static_cast<ElementType>(type.code), value);
      return value;
  }
}

// The signature blob of an attribute's constructor.
std::string_view ConstructorSignature(const AssemblyFile& file, std::uint32_t attribute) {
  // Column 1 is the coded index of the constructor, which is either a MethodDef or a MemberRef;
  // their signatures sit in columns 4 and 2 respectively.
  const RowRef constructor =
      file.tables().CodedCell(Table::kCustomAttribute, attribute, 1, Coded::kCustomAttributeType);
  if (constructor.row == 0) Malformed("an attribute names no constructor");
  if (constructor.table == Table::kMethodDef)
    return file.BlobCell(Table::kMethodDef, constructor.row, 4);
  return file.BlobCell(Table::kMemberRef, constructor.row, 2);
}

}  // namespace

// Reads the name from the constructor's parent row without resolving anything. A ModuleRef parent
// gives an empty string, a MethodDef parent uses that method's owning type, and any other parent
// is named through RowSimpleName.
std::string AttributeTypeName(const AssemblyFile& file, std::uint32_t attribute) {
  const TableStore& tables = file.tables();
  const RowRef constructor =
      tables.CodedCell(Table::kCustomAttribute, attribute, 1, Coded::kCustomAttributeType);
  if (constructor.row == 0) Malformed("an attribute names no constructor");
  std::uint32_t method = constructor.row;
  if (constructor.table == Table::kMemberRef) {
    const RowRef parent =
        tables.CodedCell(Table::kMemberRef, constructor.row, 0, Coded::kMemberRefParent);
    if (parent.row == 0) Malformed("a member reference names no parent");
    if (parent.table == Table::kModuleRef) return std::string();
    if (parent.table != Table::kMethodDef) return LoadContext::RowSimpleName(file, parent);
    method = parent.row;
  }
  const std::uint32_t owner = file.MethodOwner(method);
  if (owner == 0) Malformed("a method belongs to no type");
  return std::string(file.TypeName(owner));
}

AttributeData ReadAttribute(LoadContext& context, const AssemblyFile& file,
                            std::uint32_t attribute) {
  const MethodSig constructor = ReadMethodSig(ConstructorSignature(file, attribute));
  ByteReader reader(file.BlobCell(Table::kCustomAttribute, attribute, 2), "an attribute blob");
  AttributeData data;
  // An empty blob is accepted only for a constructor with no parameters, and it yields no
  // arguments.
  if (reader.size() == 0 && constructor.params.empty()) return data;
  if (reader.U16() != kAttributeProlog) Malformed("an attribute blob lacks its prolog");
  // Fixed arguments come in the constructor's parameter order, each laid out as its signature type
  // says.
  for (const TypeSig& param : constructor.params)
    data.fixed.push_back(ReadValue(reader, FromSig(param, context, file), context, file, 0));
  // After the fixed arguments comes a 16-bit count of named arguments. Each one holds a field or
  // property marker, its type, its name and its value.
  const std::uint16_t named = reader.U16();
  for (std::uint16_t i = 0; i < named; ++i) {
    NamedArgument argument;
    const std::uint8_t kind = reader.U8();
    if (kind != kSerField && kind != kSerProperty)
      Malformed("a named argument is neither field nor property");
    argument.is_field = kind == kSerField;
    const SerType type = ReadSerType(reader, context, file, 0);
    std::optional<std::string> name = SerString(reader);
    if (!name) Malformed("a named argument has no name");
    argument.name = std::move(*name);
    argument.value = ReadValue(reader, type, context, file, 0);
    data.named.push_back(std::move(argument));
  }
  return data;
}

// Column 0 holds the element type and column 3 the value blob. The blob must be used up exactly.
AttributeValue ReadConstant(const AssemblyFile& file, std::uint32_t constant) {
  const auto type = static_cast<ElementType>(file.tables().Cell(Table::kConstant, constant, 0));
  ByteReader reader(file.BlobCell(Table::kConstant, constant, 3), "a constant");
  AttributeValue value;
  switch (type) {
    case kClass:
      // A class constant can only be a null reference, so its four bytes are skipped and the kind
      // stays kNull.
      reader.U32();  // a null reference
      break;
    case kString: {
      // The string is stored as UTF-16 code units with no length prefix, so the blob length gives
      // the count; an empty blob gives an empty string.
      if (reader.size() % 2 != 0) Malformed("a string constant has an odd length");
      std::u16string units;
      while (!reader.at_end()) units.push_back(static_cast<char16_t>(reader.U16()));
      value.kind = Kind::kString;
      value.text = FromUtf16(units);
      break;
    }
    case kBoolean:
    case kChar:
    case kI1:
    case kU1:
    case kI2:
    case kU2:
    case kI4:
    case kU4:
    case kI8:
    case kU8:
    case kR4:
    case kR8: {
      if (type == kBoolean) {
        value.kind = Kind::kBoolean;
        value.boolean = reader.U8() != 0;
      } else if (type == kR4) {
        value.kind = Kind::kReal;
        value.real = std::bit_cast<float>(reader.U32());
      } else if (type == kR8) {
        value.kind = Kind::kReal;
        value.real = std::bit_cast<double>(reader.U64());
      } else {
        value.kind = type == kChar ? Kind::kChar : IsSigned(type) ? Kind::kSigned : Kind::kUnsigned;
        ReadIntegral(reader, type, value);
      }
      break;
    }
    default:
      Malformed("a constant of an unknown type");
  }
  if (!reader.at_end()) Malformed("a constant is longer than its type");
  return value;
}

// For example, the arguments (2, 1, 0, 0, 1250) give words {0, 0, 1250} and digits "1250". With
// scale 2 the point goes before the last two digits, giving "12.50", and the nonzero sign byte
// makes it "-12.50".
std::optional<std::string> DecimalText(const AttributeData& data) {
  if (data.fixed.size() != 5) return std::nullopt;
  std::uint32_t parts[5];
  for (int i = 0; i < 5; ++i) {
    const AttributeValue& v = data.fixed[i];
    // Arguments may be of either signedness; each one is reinterpreted as 32 bits.
    if (v.kind == Kind::kUnsigned)
      parts[i] = static_cast<std::uint32_t>(v.unsigned_value);
    else if (v.kind == Kind::kSigned)
      parts[i] = static_cast<std::uint32_t>(v.signed_value);
    else
      return std::nullopt;
  }
  const std::uint32_t scale = parts[0];
  if (scale > kMaxDecimalScale) return std::nullopt;
  // The 96-bit magnitude as three 32-bit words, high first, divided by ten
  // word by word until it is zero.
  std::uint32_t words[3] = {parts[2], parts[3], parts[4]};
  std::string digits;
  do {
    std::uint64_t remainder = 0;
    // Long division: each step divides (remainder × 2^32 + word) by ten. Since the remainder is
    // below ten, the dividend fits in 64 bits and the quotient fits back into 32 bits.
    for (std::uint32_t& word : words) {
      const std::uint64_t current = (remainder << 32) | word;
      word = static_cast<std::uint32_t>(current / 10);
      remainder = current % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  } while (words[0] != 0 || words[1] != 0 || words[2] != 0);
  // Pads with leading zeros so that a digit sits before the point; for example, magnitude 5 at
  // scale 2 becomes "005" and then "0.05".
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - scale, ".");
  // Any nonzero sign byte gives a minus sign, including for a zero magnitude.
  return (parts[1] != 0 ? "-" : "") + digits;
}

std::vector<ParameterInfo> ReadParameters(LoadContext& context, const AssemblyFile& file,
                                          std::uint32_t method) {
  // The signature fixes the number and types of the parameters; Param rows only add names, flags
  // and defaults.
  const MethodSig sig = ReadMethodSig(file.BlobCell(Table::kMethodDef, method, 4));
  std::vector<std::uint32_t> rows(sig.params.size(), 0);
  const RowRange range = file.Params(method);
  // Sequence 0, which describes the return value, is skipped, as are sequences past the signature.
  // A repeated sequence keeps the later row.
  for (std::uint32_t row = range.first; row < range.end; ++row) {
    const std::uint32_t sequence = file.tables().Cell(Table::kParam, row, 1);
    if (sequence >= 1 && sequence <= rows.size()) rows[sequence - 1] = row;
  }
  std::vector<ParameterInfo> params;
  params.reserve(sig.params.size());
  for (std::size_t i = 0; i < sig.params.size(); ++i) {
    ParameterInfo info;
    info.type = sig.params[i];
    if (const std::uint32_t row = rows[i]; row != 0) {
      info.name = std::string(file.StringCell(Table::kParam, row, 2));
      const std::uint32_t flags = file.tables().Cell(Table::kParam, row, 0);
      const RowRef self{Table::kParam, row};
      // A constant is read only when the flag is set and a Constant row exists for this parameter.
      if (flags & kParamHasDefault) {
        if (const std::uint32_t constant = file.ConstantOf(self); constant != 0) {
          info.has_default = true;
          info.default_value = ReadConstant(file, constant);
        }
      }
      for (std::uint32_t attribute : file.AttributesOf(self)) {
        // A default from the Constant table takes precedence over attributes, and among attributes
        // the first one that yields a value wins.
        if (info.has_default) break;
        const std::string name = AttributeTypeName(file, attribute);
        // Attributes are matched by simple name only, so a type of this name in any namespace
        // matches.
        if (name == "DecimalConstantAttribute") {
          if (std::optional<std::string> text =
                  DecimalText(ReadAttribute(context, file, attribute))) {
            info.has_default = true;
            info.default_value.kind = Kind::kString;
            info.default_value.text = std::move(*text);
          }
        } else if (name == "DateTimeConstantAttribute") {
          AttributeData data = ReadAttribute(context, file, attribute);
          // The single signed argument is kept unchanged as a kSigned default.
          if (data.fixed.size() == 1 && data.fixed[0].kind == Kind::kSigned) {
            info.has_default = true;
            info.default_value = data.fixed[0];
          }
        }
      }
    }
    params.push_back(std::move(info));
  }
  return params;
}

}  // namespace metadata
}  // namespace kiv
