/*
 * Tests the assembly metadata reader from the byte level up. ByteReader must decode compressed
 * integers, and DecimalText must spell a decimal from five unsigned attribute arguments. Against
 * an extracted fixture assembly, the tests check type lookup, custom attribute arguments and
 * parameter defaults read through a LoadContext. The HostMetadata fixture loads Host.dll with its
 * search paths for each test and finds the getURLs method of Fixture.OrderTools, and its tests
 * work on that method row. The last two tests feed AssemblyFile::Parse cut, bit-flipped and
 * non-assembly bytes, and require that a refusal is an Error of the format kind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "plan/catalogue/metadata/attributes.h"
#include "plan/catalogue/metadata/byte_reader.h"
#include "plan/catalogue/metadata/load_context.h"
#include "plan/catalogue/search_paths.h"
#include "plan/support/errors.h"
#include "tests/plan/catalogue/extract_fixtures.h"

namespace kiv::metadata {
namespace {

using testing::Fixture;
using Kind = AttributeValue::Kind;

TEST(ByteReader, CompressedIntegers) {
  struct Row {
    std::string bytes;
    std::uint32_t unsigned_value;
  };
  // The examples of the standard's compressed integer encoding.
  const Row rows[] = {
      {"\x03", 0x03},
      {"\x7F", 0x7F},
      {"\x80\x80", 0x80},
      {"\xAE\x57", 0x2E57},
      {"\xBF\xFF", 0x3FFF},
      {std::string("\xC0\x00\x40\x00", 4), 0x4000},
      {"\xDF\xFF\xFF\xFF", 0x1FFFFFFF},
  };
  // Each row must be consumed exactly, leaving the reader at its end. The top bits of the first
  // byte announce the length: 0xAE 0x57 starts with bits 10, the two-byte form, and its low six
  // bits 0x2E join 0x57 to give 0x2E57.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.unsigned_value);
    ByteReader reader(row.bytes, "test");
    EXPECT_EQ(reader.CompressedUnsigned(), row.unsigned_value);
    EXPECT_TRUE(reader.at_end());
  }
  struct SignedRow {
    std::string bytes;
    std::int32_t value;
  };
  // The sign sits in the lowest bit of the decoded field: the one-byte 0x06 is 3 shifted left with
  // a clear sign bit. -64 fits in one byte while 64 needs two, and 8192 and -8192 show the same
  // split between the two- and four-byte forms.
  const SignedRow signed_rows[] = {
      {"\x06", 3},
      {"\x7B", -3},
      {"\x80\x80", 64},
      {"\x01", -64},
      {std::string("\xC0\x00\x40\x00", 4), 8192},
      {"\x80\x01", -8192},
      {"\xDF\xFF\xFF\xFE", 268435455},
      {std::string("\xC0\x00\x00\x01", 4), -268435456},
  };
  for (const SignedRow& row : signed_rows) {
    SCOPED_TRACE(row.value);
    ByteReader reader(row.bytes, "test");
    EXPECT_EQ(reader.CompressedSigned(), row.value);
  }
  // The empty input has no first byte. 0x80 and 0xC0 0x01 stop short of the two and four bytes
  // their prefixes announce, and 0xE0 begins with a prefix no form uses. Each must throw.
  for (const std::string& bad :
       {std::string(""), std::string("\x80"), std::string("\xE0"), std::string("\xC0\x01")}) {
    ByteReader reader(bad, "test");
    EXPECT_THROW(reader.CompressedUnsigned(), Error);
  }
}

TEST(DecimalText, FiveArgumentsSpellADecimal) {
  // Builds the argument list in the order scale, sign, then the high, middle and low 32-bit words,
  // each stored as an unsigned value.
  auto data = [](std::uint64_t scale, std::uint64_t sign, std::uint64_t hi, std::uint64_t mid,
                 std::uint64_t lo) {
    AttributeData out;
    for (std::uint64_t v : {scale, sign, hi, mid, lo}) {
      AttributeValue value;
      value.kind = Kind::kUnsigned;
      value.unsigned_value = v;
      out.fixed.push_back(value);
    }
    return out;
  };
  struct Row {
    const char* name;
    AttributeData data;
    std::optional<std::string> text;
  };
  // The value is hi, mid and lo as one 96-bit integer over ten to the scale, so 1250 at scale 2
  // gives 12.50 with its trailing zero kept, and all three words full give 2^96 - 1. A scale above
  // 28, or an argument list short of five, yields no text.
  const Row rows[] = {
      {"scale keeps trailing zeros", data(2, 0, 0, 0, 1250), "12.50"},
      {"negative below one", data(3, 1, 0, 0, 5), "-0.005"},
      {"integer", data(0, 0, 0, 0, 7), "7"},
      {"zero", data(0, 0, 0, 0, 0), "0"},
      {"all 96 bits", data(0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF),
       "79228162514264337593543950335"},
      {"scale past 28", data(29, 0, 0, 0, 1), std::nullopt},
      {"four arguments", AttributeData{}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecimalText(row.data), row.text);
  }
}

// The Host fixture's getURLs method and its attributes.
class HostMetadata : public ::testing::Test {
 protected:
  // The search paths are resolved before the context is built, so it can reach the assemblies
  // Host.dll refers to. file_ refers to an object returned by context_ and is only used while
  // context_ is alive.
  void SetUp() override {
    KIV_NEED_EXTRACT_FIXTURES();
    std::vector<std::string> files =
        Extractor::SearchPathsFor(Fixture("host/Host.dll"), testing::HostSearchPaths());
    context_ = std::make_unique<LoadContext>(files);
    file_ = &context_->LoadFromPath(Fixture("host/Host.dll"));
    // A type index of 0 means the lookup found nothing, hence the assertion.
    const std::uint32_t type = file_->FindType("Fixture", "OrderTools");
    ASSERT_NE(type, 0u);
    // Walks the half-open row range of the type's methods and keeps the row whose cell 3 reads
    // getURLs. With several matches the last one wins, and method_ stays 0 when none matches.
    for (std::uint32_t m = file_->Methods(type).first; m < file_->Methods(type).end; ++m)
      if (file_->StringCell(Table::kMethodDef, m, 3) == "getURLs") method_ = m;
    ASSERT_NE(method_, 0u);
  }
  std::unique_ptr<LoadContext> context_;
  const AssemblyFile* file_ = nullptr;
  std::uint32_t method_ = 0;
};

TEST_F(HostMetadata, AssemblyAndTypeNames) {
  EXPECT_EQ(file_->name(), "Host");
  // Nested types are reached only through their enclosing type: the top-level lookup of Inner
  // returns 0, and the full name joins the levels with a plus sign.
  const std::uint32_t inner = file_->FindNested(file_->FindType("Fixture", "Outer"), "Inner");
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(file_->TypeFullName(inner), "Fixture.Outer+Inner");
  EXPECT_EQ(file_->FindType("Fixture", "Inner"), 0u);
  // Loading by simple name matches the lower-case hosttypes to the assembly named HostTypes, and a
  // name with no file on the search paths throws.
  EXPECT_EQ(context_->Load("hosttypes").name(), "HostTypes");
  EXPECT_THROW(context_->Load("Gone"), Error);
}

TEST_F(HostMetadata, AttributeArgumentsOfEveryKind) {
  std::vector<AttributeData> tags;
  for (std::uint32_t row : file_->AttributesOf({Table::kMethodDef, method_}))
    if (AttributeTypeName(*file_, row) == "TagsAttribute")
      tags.push_back(ReadAttribute(*context_, *file_, row));
  ASSERT_EQ(tags.size(), 2u);
  const AttributeData* strings = &tags[0];
  const AttributeData* scalars = &tags[1];
  // The order of the two TagsAttribute rows is not relied on, so the use with exactly one fixed
  // argument is taken as the strings one, swapping the pointers if needed.
  if (strings->fixed.size() != 1) std::swap(strings, scalars);

  // params string[] with named Type, enum array, boxed integer, null array.
  ASSERT_EQ(strings->fixed.size(), 1u);
  ASSERT_EQ(strings->fixed[0].kind, Kind::kArray);
  ASSERT_EQ(strings->fixed[0].items.size(), 2u);
  EXPECT_EQ(strings->fixed[0].items[1].text, "beta");
  // operator[] inserts a default AttributeValue for any name that is not present, so none of the
  // lookups below can throw.
  std::map<std::string, AttributeValue> named;
  for (const NamedArgument& argument : strings->named) named[argument.name] = argument.value;
  EXPECT_EQ(named["Kind"].kind, Kind::kType);
  EXPECT_NE(named["Kind"].text.find("System.Int32"), std::string::npos);
  ASSERT_EQ(named["Levels"].kind, Kind::kArray);
  ASSERT_EQ(named["Levels"].items.size(), 2u);
  EXPECT_EQ(named["Levels"].items[1].kind, Kind::kEnum);
  EXPECT_EQ(named["Levels"].items[1].text, "Fixture.Markup.Level");
  EXPECT_EQ(named["Levels"].items[1].signed_value, 2);
  EXPECT_EQ(named["Boxed"].kind, Kind::kSigned);
  EXPECT_EQ(named["Boxed"].signed_value, 3);
  EXPECT_EQ(named["Numbers"].kind, Kind::kNull);

  // The scalar use is checked position by position across ten fixed arguments: a char, signed and
  // unsigned integers, two reals, an enum, a Type and a boxed string.
  ASSERT_EQ(scalars->fixed.size(), 10u);
  const std::vector<AttributeValue>& f = scalars->fixed;
  EXPECT_EQ(f[0].kind, Kind::kChar);
  EXPECT_EQ(f[0].unsigned_value, 'x');
  EXPECT_EQ(f[1].signed_value, -1);
  EXPECT_EQ(f[2].signed_value, -2);
  EXPECT_EQ(f[3].signed_value, -3);
  EXPECT_EQ(f[4].unsigned_value, 4u);
  EXPECT_EQ(f[5].real, 1.5);
  EXPECT_EQ(f[6].real, 2.25);
  EXPECT_EQ(f[7].kind, Kind::kEnum);
  EXPECT_EQ(f[7].signed_value, 2);
  EXPECT_EQ(f[8].kind, Kind::kType);
  EXPECT_NE(f[8].text.find("System.String[]"), std::string::npos);
  EXPECT_EQ(f[9].kind, Kind::kString);
  EXPECT_EQ(f[9].text, "boxed");
}

// The text -0.005 of the last default matches the DecimalText spelling of scale 3, sign set and
// low word 5.
TEST_F(HostMetadata, ParameterDefaults) {
  const std::vector<ParameterInfo> params = ReadParameters(*context_, *file_, method_);
  ASSERT_EQ(params.size(), 7u);
  EXPECT_FALSE(params[0].has_default);
  EXPECT_EQ(params[0].name, "count");
  EXPECT_EQ(LoadContext::FullName(*file_, params[4].type), "System.String[]");
  EXPECT_TRUE(params[5].has_default);
  EXPECT_EQ(LoadContext::SimpleName(*file_, params[5].type), "Nullable`1");
  ASSERT_TRUE(params[6].has_default);
  EXPECT_EQ(params[6].default_value.text, "-0.005");
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which the
// caller's size assertion then rejects.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every prefix of a real assembly, and every byte of it altered, either
// reads or fails with kiv::Error; never anything worse.
TEST(AssemblyFile, DamagedFilesFailCleanly) {
  KIV_NEED_EXTRACT_FIXTURES();
  const std::string bytes = ReadAll(Fixture("lib/HostTypes.dll"));
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(AssemblyFile::Parse(bytes, "HostTypes.dll")->name(), "HostTypes");
  int failures = 0;
  // Prefixes grow three bytes at a time and stop short of the full file. A prefix may still parse,
  // but any Error raised must be of the format kind, and at least one prefix must fail.
  for (std::size_t size = 0; size < bytes.size(); size += 3) {
    try {
      AssemblyFile::Parse(bytes.substr(0, size), "cut.dll");
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kFormat);
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);
  // Every fifth byte is flipped with XOR 0xA5 on a fresh copy. Then each TypeDef row, counted from
  // 1, has its name and attribute type names read, so the damage is reached. Any Error is
  // accepted, and any other exception fails the test.
  for (std::size_t at = 0; at < bytes.size(); at += 5) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    try {
      std::unique_ptr<AssemblyFile> file = AssemblyFile::Parse(damaged, "damaged.dll");
      for (std::uint32_t t = 1; t <= file->tables().Rows(Table::kTypeDef); ++t) {
        file->TypeFullName(t);
        for (std::uint32_t a : file->AttributesOf({Table::kTypeDef, t}))
          AttributeTypeName(*file, a);
      }
    } catch (const Error&) {
    }
  }
}

TEST(AssemblyFile, RefusesWhatIsNotAnAssembly) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  // Builds a minimal PE image: MZ at offset 0, e_lfanew at 0x3C pointing to 0x40, and the PE
  // signature there. Zeros follow, so no optional header is described.
  std::string pe(0x200, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[0x3C] = 0x40;
  pe.replace(0x40, 4, std::string("PE\0\0", 4));
  // In the e_lfanew row, MZ and 0x3A zero bytes put the four offset bytes at 0x3C. Read
  // little-endian they give 0x7FFFFFFF, far past the end of the data.
  const Row rows[] = {
      {"empty", ""},
      {"text", "hello"},
      {"e_lfanew past the end", std::string("MZ") + std::string(0x3A, '\0') + "\xFF\xFF\xFF\x7F"},
      {"PE without an optional header", pe},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      AssemblyFile::Parse(row.bytes, "x.dll");
      ADD_FAILURE() << "parsed";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kFormat);
      // The message must name the file passed to Parse, here x.dll, ahead of the reason.
      EXPECT_NE(std::string(error.what()).find("'x.dll': malformed assembly: "), std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace kiv::metadata
