// A metadata-only load context: the host's assembly loaded by path, and the
// assemblies it references loaded on demand, by simple name, from a fixed
// list of candidate files (the search paths). Resolves type references
// across those files (nested types, type forwarders) and answers what the
// extractor asks of a type: its names, whether it is an interface or an
// enumeration, an enumeration's underlying type and public static fields.
//
// A candidate file is chosen by its file name (the reference's simple name
// and ".dll", compared without regard to ASCII case) and must carry that
// assembly name; of several, the first in the list wins. Like any
// metadata-only context it needs a core library among the candidates
// (mscorlib, System.Runtime, netstandard or System.Private.CoreLib): the
// constructor raises kInputOutput without one. A reference to an assembly
// that is not among the candidates raises kInputOutput; a type missing
// from the assembly that should define it raises kFormat; malformed files
// raise kFormat. Nothing of the host runs.
//
// Limits: chains of nesting, forwarding and TypeSpec rows longer
// than kMaxResolutionDepth are refused (they can only come from a hostile
// file). One context serves one call on one thread; it owns the files it
// loaded until it is destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/metadata/assembly_file.h"
#include "plan/catalogue/metadata/signatures.h"

namespace kiv {
namespace metadata {

inline constexpr int kMaxResolutionDepth = 16;

// A type definition: a TypeDef row of a loaded file.
struct TypeHandle {
  const AssemblyFile* file = nullptr;
  std::uint32_t row = 0;
};

class LoadContext {
 public:
  explicit LoadContext(std::vector<std::string> candidate_files);
  // A context of one assembly already read, which is its own core library
  // and references no other (a core library read on its own; fuzzing).
  explicit LoadContext(std::unique_ptr<AssemblyFile> only);
  LoadContext(const LoadContext&) = delete;
  LoadContext& operator=(const LoadContext&) = delete;

  // The core library.
  const AssemblyFile& core() const { return *core_; }
  // Every file read so far, in the order read: the files loaded by path and
  // each candidate opened for a name, also one that held another assembly.
  const std::vector<std::string>& files_read() const { return files_read_; }
  // Loads the file at `path` (kInputOutput when it cannot be read).
  const AssemblyFile& LoadFromPath(const std::string& path);
  // The assembly of that simple name; kInputOutput when no candidate file
  // holds it.
  const AssemblyFile& Load(std::string_view name);

  // The definition a TypeDef, TypeRef or TypeSpec (of a generic instance)
  // row of `scope` stands for.
  TypeHandle Resolve(const AssemblyFile& scope, RowRef type, int depth = 0);
  // The definition that a signature names (kClass, kValueType,
  // kGenericInst); nullopt for every other kind.
  std::optional<TypeHandle> ResolveSig(const AssemblyFile& scope, const TypeSig& sig);
  // A type named as custom attribute blobs name it: "Ns.Outer+Inner" with an
  // optional ", Assembly, Version=..." part; without one, the scope's own
  // assembly and then the core library are searched.
  TypeHandle ResolveName(const AssemblyFile& scope, std::string_view name);

  static bool IsInterface(TypeHandle type);
  static bool IsEnum(TypeHandle type);
  // The element type of an enumeration's value field; kFormat when it has
  // no integral one.
  static ElementType EnumUnderlying(TypeHandle type);
  // The names of the type's public static fields, in declaration order.
  static std::vector<std::string> PublicStaticFields(TypeHandle type);

  // Names read without resolving anything: the simple name ("Nullable`1",
  // "Int32[]") and the full name ("System.Int32[]"; nullopt for generic
  // parameters) of a signature, and the names of a TypeDef, TypeRef or
  // TypeSpec row.
  static std::string SimpleName(const AssemblyFile& scope, const TypeSig& sig, int depth = 0);
  static std::optional<std::string> FullName(const AssemblyFile& scope, const TypeSig& sig,
                                             int depth = 0);
  static std::string RowSimpleName(const AssemblyFile& scope, RowRef type, int depth = 0);
  static std::string RowFullName(const AssemblyFile& scope, RowRef type, int depth = 0);

 private:
  TypeHandle FindDefined(const AssemblyFile& file, std::string_view name_space,
                         std::string_view name, int depth);
  const AssemblyFile* TryLoad(std::string_view name);

  // Lower-cased file stem to candidate paths, in list order.
  std::map<std::string, std::vector<std::string>> candidates_;
  // Lower-cased assembly name to its loaded file (null: no candidate holds it).
  std::map<std::string, const AssemblyFile*> by_name_;
  std::vector<std::unique_ptr<AssemblyFile>> loaded_;
  std::vector<std::string> files_read_;
  const AssemblyFile* core_ = nullptr;
};

}  // namespace metadata
}  // namespace kiv
