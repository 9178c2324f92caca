// The admitted programs, checked against CPython itself: each must compile
// with Python's compile(), and the admitter's tokenizer must read it as
// Python's tokenize module does (same kinds, texts and lines), so that what
// was checked is what runs. One python3 process checks every sample; the
// test is skipped where python3 is absent.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "plan/session/compute_admission.h"
#include "plan/session/compute_prompts.h"
#include "plan/session/compute_tokens.h"
#include "plan/support/json.h"
#include "tests/plan/session/compute_samples.h"

namespace kiv {
namespace {

// Prints, per sample, whether it compiles and its tokens as
// [kind, text, line]; comments and non-logical line ends are left out, and a
// formatted string that newer Pythons split into pieces is joined back into
// one STRING token.
constexpr const char* kScript = R"PY(
import io, json, sys, tokenize
samples = json.load(open(sys.argv[1], encoding="utf-8"))
out = []
for src in samples:
    entry = {"compiles": True, "error": "", "tokens": []}
    try:
        compile(src, "<compute>", "exec")
    except (SyntaxError, ValueError) as e:
        entry["compiles"] = False
        entry["error"] = str(e)
    lines = src.splitlines(keepends=True)
    def text(start, end):
        if start[0] == end[0]:
            return lines[start[0] - 1][start[1]:end[1]]
        return lines[start[0] - 1][start[1]:] + "".join(lines[start[0]:end[0] - 1]) + lines[end[0] - 1][:end[1]]
    fstring = 0
    fstart = None
    try:
        for t in tokenize.generate_tokens(io.StringIO(src).readline):
            kind = tokenize.tok_name[t.type]
            if kind == "FSTRING_START":
                if fstring == 0:
                    fstart = t.start
                fstring += 1
                continue
            if kind == "FSTRING_END":
                fstring -= 1
                if fstring == 0:
                    entry["tokens"].append(["STRING", text(fstart, t.end), fstart[0]])
                continue
            if fstring or kind in ("COMMENT", "NL", "ENCODING"):
                continue
            entry["tokens"].append([kind, t.string, t.start[0]])
    except Exception as e:
        entry["error"] += " tokenize: " + str(e)
    out.append(entry)
json.dump(out, sys.stdout)
)PY";

std::string PythonKind(Compute::Kind kind) {
  switch (kind) {
    case Compute::Kind::Name: return "NAME";
    case Compute::Kind::Number: return "NUMBER";
    case Compute::Kind::String: return "STRING";
    case Compute::Kind::Op: return "OP";
    case Compute::Kind::Newline: return "NEWLINE";
    case Compute::Kind::Indent: return "INDENT";
    case Compute::Kind::Dedent: return "DEDENT";
    case Compute::Kind::End: return "ENDMARKER";
  }
  return "";
}

// A Python STRING token's characters between its quotes.
std::string Inner(std::string_view literal) {
  std::size_t at = 0;
  while (at < literal.size() && literal[at] != '"' && literal[at] != '\'') ++at;
  literal.remove_prefix(at);
  const std::size_t quotes = literal.size() >= 6 && literal[0] == literal[1] && literal[1] == literal[2] ? 3 : 1;
  if (literal.size() < 2 * quotes) return std::string(literal);
  return std::string(literal.substr(quotes, literal.size() - 2 * quotes));
}

TEST(ComputePythonTest, AdmittedProgramsCompileAndTokenizeAsCPythonDoes) {
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
  // Named per process: two test runs at once must not share these files.
  const std::string dir = ::testing::TempDir() + "kiv_" + std::to_string(::getpid()) + "_";
  const std::string script = dir + "compute_check.py";
  const std::string input = dir + "compute_samples.json";
  const std::string output = dir + "compute_tokens.json";
  std::ofstream(script) << kScript;
  {
    std::string samples = "[";
    for (const compute_samples::Sample& sample : compute_samples::kOrdinary) {
      if (samples.size() > 1) samples += ',';
      Compute::AppendString(samples, sample.code);
    }
    std::ofstream(input) << samples << "]";
  }
  ASSERT_EQ(std::system(("python3 " + script + " " + input + " > " + output).c_str()), 0);
  std::stringstream text;
  text << std::ifstream(output).rdbuf();
  const JsonDocument document = JsonDocument::Parse(text.str());
  ASSERT_EQ(document.root().items().size(), compute_samples::kOrdinary.size());

  for (std::size_t i = 0; i < compute_samples::kOrdinary.size(); ++i) {
    const compute_samples::Sample& sample = compute_samples::kOrdinary[i];
    SCOPED_TRACE(sample.name);
    ASSERT_TRUE(Compute::Admit(sample.code).Admitted);
    const JsonValue& entry = document.root().items()[i];
    EXPECT_TRUE(entry.Find("compiles")->boolean()) << entry.Find("error")->string();
    const std::vector<JsonValue>& theirs = entry.Find("tokens")->items();
    const std::vector<Compute::Token> ours = Compute::Tokens::Of(sample.code, 1, true);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t k = 0; k < ours.size(); ++k) {
      const std::string kind = theirs[k].items()[0].string();
      const std::string& their_text = theirs[k].items()[1].string();
      EXPECT_EQ(PythonKind(ours[k].Kind), kind) << "token " << k;
      if (ours[k].Kind == Compute::Kind::String) {
        EXPECT_EQ(ours[k].Text, Inner(their_text)) << "token " << k;
      } else if (ours[k].Kind == Compute::Kind::Name || ours[k].Kind == Compute::Kind::Number ||
                 ours[k].Kind == Compute::Kind::Op) {
        EXPECT_EQ(ours[k].Text, their_text) << "token " << k;
      }
      // Layout tokens carry different lines by design (CPython dates a
      // dedent by the next token); the others must agree.
      if (ours[k].Kind <= Compute::Kind::Op) {
        EXPECT_EQ(ours[k].Line, theirs[k].items()[2].integer().value_or(-1)) << "token " << k;
      }
    }
  }
  std::remove(script.c_str());
  std::remove(input.c_str());
  std::remove(output.c_str());
}

}  // namespace
}  // namespace kiv
