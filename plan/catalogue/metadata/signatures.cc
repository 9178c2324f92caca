/*
 * Decodes signature blobs with a ByteReader that advances as each piece is read: ReadMethodSig,
 * ReadFieldSig and ReadTypeSpec each wrap one blob and hand off to ReadType, which recurses into
 * wrapped and generic types with a depth refused past kMaxSignatureDepth. Custom modifiers, array
 * sizes and bounds, and function pointer signatures are consumed but not kept. Every count is
 * checked against the bytes left before it drives a loop or a reservation.
 */
#include "plan/catalogue/metadata/signatures.h"

namespace kiv {
namespace metadata {
namespace {

RowRef ReadNamedType(ByteReader& reader);

// Peeks at the next byte without consuming it and stops at the blob's end, so the read that
// follows raises truncation; modifiers may chain, and each one's TypeDefOrRef token is read and
// dropped.
void SkipModifiers(ByteReader& reader) {
  while (!reader.at_end()) {
    const auto next = static_cast<std::uint8_t>(reader.bytes()[reader.position()]);
    if (next != kCModOpt && next != kCModReqd) return;
    reader.U8();
    ReadTypeDefOrRef(reader);
  }
}

void CheckCount(const ByteReader& reader, std::uint32_t count) {
  // Every item takes at least one byte, so a count above the bytes left is
  // a lie; refusing it bounds the vectors reserved below.
  if (count > reader.remaining()) Malformed("a signature count exceeds its blob");
}

// A parameter or return type: modifiers, then BYREF, TYPEDBYREF, VOID or a
// type.
TypeSig ReadParam(ByteReader& reader) {
  // BYREF, TYPEDBYREF and VOID are element types ReadType accepts, so a parameter is modifiers
  // plus one type, read from depth zero.
  SkipModifiers(reader);
  return ReadType(reader, 0);
}

// A type named inside a signature must be a definition or a reference; a
// TypeSpec row there could name itself and make every walk over
// names endless.
RowRef ReadNamedType(ByteReader& reader) {
  const RowRef type = ReadTypeDefOrRef(reader);
  if (type.table == Table::kTypeSpec) Malformed("a signature names a TypeSpec row");
  return type;
}

}  // namespace

// The low two bits pick the table and the rest is the row: the one-byte value 0x49 has tag 1
// (TypeRef) and row 18; tag 3 is refused, and row 0 is left for callers to reject.
RowRef ReadTypeDefOrRef(ByteReader& reader) {
  const std::uint32_t value = reader.CompressedUnsigned();
  static constexpr Table kTables[] = {Table::kTypeDef, Table::kTypeRef, Table::kTypeSpec};
  if ((value & 3) == 3) Malformed("a signature names a type through an unknown table");
  return {kTables[value & 3], value >> 2};
}

TypeSig ReadType(ByteReader& reader, int depth) {
  if (depth > kMaxSignatureDepth) Malformed("a signature nests too deeply");
  SkipModifiers(reader);
  TypeSig sig;
  const std::uint8_t code = reader.U8();
  // Stored before it is known to be valid; an unknown code falls to the default and raises, so no
  // unlisted kind is returned.
  sig.kind = static_cast<ElementType>(code);
  switch (code) {
    case kVoid:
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
    case kR8:
    case kString:
    case kTypedByRef:
    case kI:
    case kU:
    case kObject:
      return sig;
    case kClass:
    case kValueType:
      sig.type = ReadNamedType(reader);
      return sig;
    case kVar:
    case kMVar:
      sig.number = reader.CompressedUnsigned();
      return sig;
    case kPtr:
    case kByRef:
    case kSzArray:
    case kPinned:
      sig.items.push_back(ReadType(reader, depth + 1));
      return sig;
    case kArray: {
      sig.items.push_back(ReadType(reader, depth + 1));
      // Rank, then size and lower-bound lists; only the rank is kept, the sizes (unsigned) and
      // bounds (signed) are read only to move past them.
      sig.number = reader.CompressedUnsigned();
      const std::uint32_t sizes = reader.CompressedUnsigned();
      CheckCount(reader, sizes);
      for (std::uint32_t i = 0; i < sizes; ++i) reader.CompressedUnsigned();
      const std::uint32_t bounds = reader.CompressedUnsigned();
      CheckCount(reader, bounds);
      for (std::uint32_t i = 0; i < bounds; ++i) reader.CompressedSigned();
      return sig;
    }
    case kGenericInst: {
      // That CLASS or VALUETYPE byte is not kept: the kind stays kGenericInst and only the generic
      // type and its arguments are recorded.
      const std::uint8_t inner = reader.U8();
      if (inner != kClass && inner != kValueType) Malformed("a generic instance of no type");
      sig.type = ReadNamedType(reader);
      const std::uint32_t count = reader.CompressedUnsigned();
      CheckCount(reader, count);
      for (std::uint32_t i = 0; i < count; ++i) sig.items.push_back(ReadType(reader, depth + 1));
      return sig;
    }
    case kFnPtr: {
      // A method signature inside a type: read and dropped.
      const std::uint8_t convention = reader.U8();
      // Bit 0x10 marks a generic signature whose parameter count is skipped; then count + 1 types
      // follow, the return type and each parameter, with a sentinel skipped before any; nothing is
      // kept but the kind.
      if (convention & 0x10) reader.CompressedUnsigned();
      const std::uint32_t count = reader.CompressedUnsigned();
      CheckCount(reader, count);
      for (std::uint32_t i = 0; i <= count; ++i) {
        if (!reader.at_end() &&
            static_cast<std::uint8_t>(reader.bytes()[reader.position()]) == kSentinel)
          reader.U8();
        ReadType(reader, depth + 1);
      }
      return sig;
    }
    default:
      Malformed("unknown element type in a signature");
  }
}

MethodSig ReadMethodSig(std::string_view blob) {
  ByteReader reader(blob, "a method signature");
  MethodSig sig;
  const std::uint8_t convention = reader.U8();
  // Low four bits above 5 are refused, which rules out field, local variable and property
  // signatures; 0x20 marks an instance method.
  if ((convention & 0x0F) > 0x05) Malformed("a method signature has an unknown calling convention");
  sig.has_this = convention & 0x20;
  if (convention & 0x10) reader.CompressedUnsigned();  // generic parameter count
  const std::uint32_t count = reader.CompressedUnsigned();
  // Checked before reserve, so a hostile count cannot reserve more entries than the blob has
  // bytes.
  CheckCount(reader, count);
  sig.return_type = ReadParam(reader);
  sig.params.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // A sentinel starts the vararg parameters; it is skipped and those parameters land in params
    // like the rest.
    if (!reader.at_end() &&
        static_cast<std::uint8_t>(reader.bytes()[reader.position()]) == kSentinel)
      reader.U8();
    sig.params.push_back(ReadParam(reader));
  }
  return sig;
}

TypeSig ReadFieldSig(std::string_view blob) {
  ByteReader reader(blob, "a field signature");
  // The leading byte 0x06 is FIELD; the field type may carry modifiers, which ReadParam skips.
  if (reader.U8() != 0x06) Malformed("a field signature does not start with FIELD");
  return ReadParam(reader);
}

TypeSig ReadTypeSpec(std::string_view blob) {
  ByteReader reader(blob, "a TypeSpec blob");
  // Bytes left after the one type are not checked.
  return ReadType(reader, 0);
}

}  // namespace metadata
}  // namespace kiv
