// Reads arbitrary bytes as a .NET assembly and walks everything the tool
// extractor reads: type names, methods and their parameters with types and
// defaults, custom attribute names and arguments. Every step either works
// or fails with kiv::Error; a type's full name always ends in its own name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "plan/catalogue/metadata/attributes.h"
#include "plan/catalogue/metadata/load_context.h"
#include "plan/catalogue/tool_extraction.h"
#include "plan/support/errors.h"

namespace {

using namespace kiv::metadata;

void Check(bool holds) {
  if (!holds) std::abort();
}

template <typename Step>
void Try(Step step) {
  try {
    step();
  } catch (const kiv::Error&) {
  }
}

void Walk(LoadContext& context, const AssemblyFile& file) {
  const TableStore& tables = file.tables();
  for (std::uint32_t type = 1; type <= tables.Rows(Table::kTypeDef); ++type) {
    Try([&] {
      const std::string full = file.TypeFullName(type);
      Check(full.ends_with(file.TypeName(type)));
    });
    for (std::uint32_t row : file.AttributesOf({Table::kTypeDef, type}))
      Try([&] {
        AttributeTypeName(file, row);
        ReadAttribute(context, file, row);
      });
    const RowRange methods = file.Methods(type);
    for (std::uint32_t method = methods.first; method < methods.end; ++method) {
      for (std::uint32_t row : file.AttributesOf({Table::kMethodDef, method}))
        Try([&] { ReadAttribute(context, file, row); });
      Try([&] {
        for (const ParameterInfo& param : ReadParameters(context, file, method)) {
          const kiv::Extractor::ParameterType view{&context, &file, &param.type};
          Try([&] {
            kiv::OptionalTexts values;
            bool is_array = false;
            if (kiv::Extractor::IsUserFacing(view))
              kiv::Extractor::NormaliseType(view, values, is_array);
          });
        }
      });
    }
  }
  for (std::uint32_t row = 1; row <= tables.Rows(Table::kConstant); ++row)
    Try([&] { ReadConstant(file, row); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Larger inputs only repeat what small ones reach, more slowly.
  if (size > 1 << 16) return 0;
  std::unique_ptr<AssemblyFile> file;
  try {
    file = AssemblyFile::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.dll");
  } catch (const kiv::Error&) {
    return 0;
  }
  LoadContext context(std::move(file));
  Walk(context, context.core());
  return 0;
}
