// Type and method signatures of the #Blob heap (ECMA-335 II.23.2), decoded
// into a small tree. Type references stay unresolved (a table row of the
// assembly that holds the signature); the load context resolves them.
//
// Limits: nesting (arrays of generic instances of ...) deeper than
// kMaxSignatureDepth is refused, and so are counts larger than the bytes
// left, so a hostile blob can neither recurse without bound nor make us
// allocate more than its own size. Errors: kiv::Error (kFormat).
// Pure functions over bytes; re-entrant.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plan/catalogue/metadata/byte_reader.h"
#include "plan/catalogue/metadata/tables.h"

namespace kiv {
namespace metadata {

inline constexpr int kMaxSignatureDepth = 32;

// Element types (II.23.1.16) that the readers name.
enum ElementType : std::uint8_t {
  kEnd = 0x00,
  kVoid = 0x01,
  kBoolean = 0x02,
  kChar = 0x03,
  kI1 = 0x04,
  kU1 = 0x05,
  kI2 = 0x06,
  kU2 = 0x07,
  kI4 = 0x08,
  kU4 = 0x09,
  kI8 = 0x0A,
  kU8 = 0x0B,
  kR4 = 0x0C,
  kR8 = 0x0D,
  kString = 0x0E,
  kPtr = 0x0F,
  kByRef = 0x10,
  kValueType = 0x11,
  kClass = 0x12,
  kVar = 0x13,
  kArray = 0x14,
  kGenericInst = 0x15,
  kTypedByRef = 0x16,
  kI = 0x18,
  kU = 0x19,
  kFnPtr = 0x1B,
  kObject = 0x1C,
  kSzArray = 0x1D,
  kMVar = 0x1E,
  kCModReqd = 0x1F,
  kCModOpt = 0x20,
  kSentinel = 0x41,
  kPinned = 0x45,
  // Custom attribute encodings (II.23.3).
  kSerType = 0x50,
  kSerBoxed = 0x51,
  kSerField = 0x53,
  kSerProperty = 0x54,
  kSerEnum = 0x55,
};

struct TypeSig {
  ElementType kind = kVoid;
  // kClass, kValueType and the generic type of kGenericInst: a TypeDef,
  // TypeRef or TypeSpec row of the signature's assembly.
  RowRef type;
  // kVar and kMVar: the parameter's number; kArray: the rank.
  std::uint32_t number = 0;
  // The element of kSzArray, kArray, kPtr, kByRef; the arguments of
  // kGenericInst.
  std::vector<TypeSig> items;
};

struct MethodSig {
  bool has_this = false;
  TypeSig return_type;
  std::vector<TypeSig> params;
};

// A TypeDefOrRefEncoded value (II.23.2.8).
RowRef ReadTypeDefOrRef(ByteReader& reader);
// One Type, with any custom modifiers before it skipped.
TypeSig ReadType(ByteReader& reader, int depth = 0);
// A MethodDefSig or MethodRefSig (vararg parameters after the sentinel are
// read as parameters).
MethodSig ReadMethodSig(std::string_view blob);
// A FieldSig's type.
TypeSig ReadFieldSig(std::string_view blob);
// A TypeSpec's type.
TypeSig ReadTypeSpec(std::string_view blob);

}  // namespace metadata
}  // namespace kiv
