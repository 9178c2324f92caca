/*
 * Exercises Compute::Admit, which checks Python source against a restricted subset. It returns an
 * AdmissionReport with the verdict, the refusing rule, that rule's line and a SHA-256 of the code.
 * Outcome folds each report into one string, so a single table can state case by case what the
 * subset allows: imports, the one compute function, names, attributes, handlers, lambdas and
 * syntax. Further tests cover the byte and line limits, refusal of deep nesting, and a PromptPack
 * that narrows the allowed modules and built-ins.
 */
#include "plan/session/compute_admission.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/support/sha256.h"

namespace kiv {
namespace {

// The refusal as "rule@line", or "admitted".
std::string Outcome(std::string_view code) {
  const AdmissionReport report = Compute::Admit(code);
  // An admitted report must carry neither a line nor a rule; any other mix yields "inconsistent",
  // so the table catches it.
  if (report.Admitted) return report.Line == 0 && report.Rule.empty() ? "admitted" : "inconsistent";
  return report.Rule + "@" + std::to_string(report.Line);
}

TEST(ComputeAdmissionTest, ReportOfAnAdmittedProgram) {
  // Under the default pack, math is an allowed module and fsum over the data's rows is admitted.
  const std::string code =
      "import math\n\ndef compute(data):\n    return math.fsum(r['total'] for r in data['source_1'])\n";
  const AdmissionReport report = Compute::Admit(code);
  EXPECT_TRUE(report.Admitted);
  EXPECT_EQ(report.Line, 0);
  EXPECT_EQ(report.Rule, "");
  // Refusal is empty when admitted and otherwise the fixed code "code_not_admitted", never the
  // detailed rule.
  EXPECT_EQ(report.Refusal(), "");
  // The hash covers the code exactly as given, whether it is admitted or refused.
  EXPECT_EQ(report.Sha256, Sha256Hex(code));
  const AdmissionReport refused = Compute::Admit("import os\n");
  EXPECT_FALSE(refused.Admitted);
  EXPECT_EQ(refused.Refusal(), "code_not_admitted");
  EXPECT_EQ(refused.Sha256, Sha256Hex("import os\n"));
}

TEST(ComputeAdmissionTest, RulesOfTheSubset) {
  struct Row {
    const char* name;
    std::string code;
    std::string outcome;
  };
  const std::string def = "def compute(data):\n";
  // Each row pairs a program with its exact outcome, so rewording a rule message fails here. The
  // top level admits only comments, imports and one compute of one parameter, without a default,
  // under any parameter name. Names must be bound, imported or allowed built-ins, so an import
  // after compute is refused. A lambda may not read a later local or capture one, though a nested
  // def may read one. Handlers must name an allowed type and not swallow everything. Items of
  // locals and of data may be written.
  const std::array<Row, 64> rows = {{
      {"comment before the function", "# sum it\n" + def + "    return len(data)\n", "admitted"},
      {"module docstring", "'''doc'''\n" + def + "    return len(data)\n",
       "top-level: a statement that is not an import or compute@1"},
      {"top-level assignment", "x = 1\n" + def + "    return x\n",
       "top-level: a statement that is not an import or compute@1"},
      {"another name", "def summary(x):\n    return x\n", "top-level: no compute (a function named summary)@1"},
      {"two parameters", "def compute(a, b):\n    return a\n", "top-level: compute takes one parameter@1"},
      {"no parameter", "def compute():\n    return 1\n", "top-level: compute takes one parameter@1"},
      {"parameter default", "def compute(data=None):\n    return 1\n",
       "top-level: compute's parameter takes no default@1"},
      {"another parameter name", "def compute(x):\n    return x\n", "admitted"},
      {"two functions", def + "    return 1\n" + def + "    return 2\n", "top-level: two functions@3"},
      {"no function", "import math\n", "top-level: no compute@0"},
      {"empty code", "", "top-level: no compute@0"},
      {"class at top", "class A:\n    pass\n", "node: class@1"},
      {"decorator at top", "@x\n" + def + "    return 1\n", "node: a decorator@1"},
      {"import os", "import os\n", "import: os@1"},
      {"star import", "from math import *\n", "import: * from math@1"},
      {"relative import", "from . import x\n", "import: a relative import@1"},
      {"underscored alias", "import math as _m\n", "name: _m@1"},
      {"underscored module", "import _thread\n", "import: _thread@1"},
      {"print", def + "    print(data)\n    return 1\n", "builtin: print@2"},
      {"unknown function", def + "    return foo(data)\n",
       "name: foo is not bound, imported or an allowed built-in@2"},
      {"allowed built-ins", def + "    return round(len(sorted(data)), 2)\n", "admitted"},
      {"dunder attribute", def + "    return data.__class__\n", "attribute: __class__@2"},
      {"generator frame", def + "    g = (x for x in data)\n    return g.gi_frame\n", "attribute: gi_frame@3"},
      {"format", def + "    return '{}'.format(data)\n", "attribute: format, whose fields reach attributes by name@2"},
      {"bare except", def + "    try:\n        return 1\n    except:\n        return 2\n",
       "try: a bare except swallows everything@4"},
      {"catch-all in a tuple", def + "    try:\n        return 1\n    except (ValueError, Exception):\n        return 2\n",
       "try: except Exception swallows everything@4"},
      {"handler not allowed", def + "    try:\n        return 1\n    except ValueError:\n        return 2\n",
       "name: ValueError is not bound, imported or an allowed built-in@4"},
      {"handler from an allowed module",
       "import statistics\n" + def + "    try:\n        return statistics.mean(data)\n    except statistics.StatisticsError:\n        return 0\n",
       "admitted"},
      {"nested function reads a later variable",
       def + "    def f(r):\n        return r[key]\n    key = 'total'\n    return list(map(f, data))\n", "admitted"},
      {"lambda captures", def + "    key = 'n'\n    return sorted(data, key=lambda r: r[key])\n",
       "node: a lambda that captures key@3"},
      {"lambda reads a later variable", def + "    f = lambda r: r[key]\n    key = 'n'\n    return f(data)\n",
       "name: key is not bound, imported or an allowed built-in@2"},
      {"lambda of its parameter", def + "    return sorted(data['rows'], key=lambda r: -r['n'])[:5]\n", "admitted"},
      {"lambda star", def + "    return (lambda *a: a)(1)\n", "node: a lambda with a star parameter@2"},
      {"lambda default", def + "    return (lambda a=1: a)()\n", "node: a lambda default, which captures what it names@2"},
      {"matrix operator", def + "    return data @ data\n", "syntax: the matrix operator@2"},
      {"ellipsis", def + "    return ...\n", "syntax: an ellipsis@2"},
      {"missing colon", def + "    if data\n        return 1\n    return 2\n", "syntax: ':' expected, at the end of the line@2"},
      {"not indented", def + "return 1\n", "syntax: indent expected, at 'return'@2"},
      {"underscored field", def + "    return f\"{_x}\"\n", "name: _x@2"},
      {"two expressions in a field", def + "    return f\"{a b}\"\n",
       "syntax: a formatted string's field is not one expression@2"},
      {"import after compute", def + "    return math.sqrt(2)\nimport math\n",
       "name: math is not bound, imported or an allowed built-in@2"},
      {"global", def + "    global x\n    return 1\n", "node: global@2"},
      {"with", def + "    with data:\n        pass\n", "node: with@2"},
      {"yield", def + "    yield 1\n", "node: yield@2"},
      {"yield in parentheses", def + "    return (yield)\n", "node: yield@2"},
      {"await", def + "    return await data\n", "node: await@2"},
      {"async comprehension", def + "    return [x async for x in data]\n", "node: async@2"},
      {"star parameter", def + "    def f(*a):\n        return a\n    return 1\n",
       "node: a star or positional-only parameter@2"},
      {"nested decorator", def + "    @f\n    def g():\n        return 1\n    return 1\n", "node: a decorator@2"},
      {"annotation on an item", def + "    data[0]: int = 1\n    return 1\n",
       "syntax: an annotation on something other than a name@2"},
      {"augmented call", def + "    len(data) += 1\n    return 1\n",
       "syntax: an augmented assignment to something that cannot take one@2"},
      {"assignment to a call", def + "    len(data) = 1\n    return 1\n",
       "syntax: an assignment to something that cannot take one@2"},
      {"keyword argument underscored", def + "    return sorted(data, _key=1)\n", "name: _key@2"},
      {"missing in", def + "    return [x for x data]\n", "syntax: 'in' expected, at 'data'@2"},
      {"dict entry without colon", def + "    return {1: 2, 3}\n", "syntax: ':' expected, at '}'@2"},
      {"bad subscript close", def + "    return data[1)\n", "syntax: ']' expected, at ')'@2"},
      {"try without handler", def + "    try:\n        pass\n    return 1\n",
       "syntax: except or finally expected, at 'return'@4"},
      {"items of a local", def + "    counts = {}\n    for r in data:\n        counts[r] = counts.get(r, 0) + 1\n    return counts\n", "admitted"},
      {"items of the data", def + "    data['rows'][0] = 1\n    return data\n", "admitted"},
      {"nested function writes an enclosing list",
       def + "    def add(x):\n        acc[0] += x\n    acc = [0]\n    add(1)\n    return acc[0]\n", "admitted"},
      {"comprehension target into a local", def + "    acc = [0]\n    return [acc[0] for acc[0] in data]\n", "admitted"},
      {"return in a function defined in finally",
       def + "    try:\n        pass\n    finally:\n        def f():\n            return 1\n    return f()\n", "admitted"},
      {"comprehension reads its own target in a lambda", def + "    return [lambda: r for r in data]\n",
       "node: a lambda that captures r@2"},
      {"walrus", def + "    return (y := 1)\n", "syntax: ')' expected, at ':='@2"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The trace names the row, so a failure shows which program it came from.
    EXPECT_EQ(Outcome(row.code), row.outcome);
  }
}

TEST(ComputeAdmissionTest, SizeLimits) {
  const std::string ascii(8193, 'x');
  const AdmissionReport report = Compute::Admit(ascii);
  EXPECT_EQ(report.Rule, "size: 8193 bytes, over 8192");
  EXPECT_EQ(report.Line, 0);
  EXPECT_EQ(report.Sha256, Sha256Hex(ascii));

  std::string lines;
  // Two hundred and one comment lines, one over the 200-line limit.
  for (int i = 0; i < 201; ++i) lines += "#\n";
  EXPECT_EQ(Outcome(lines), "size: 201 lines, over 200@0");
  // Dropping one line leaves 200, and the added line feeds keep it there, so the refusal comes
  // from the next rule instead.
  EXPECT_EQ(Outcome(lines.substr(2) + "\n\n\n"), "top-level: no compute@0");  // final line feeds do not count
  std::string windows;
  // A CRLF pair ends one line, not two, so this text also counts 201 lines.
  for (int i = 0; i < 201; ++i) windows += "#\r\n";
  EXPECT_EQ(Outcome(windows), "size: 201 lines, over 200@0");
  // A lone carriage return ends a line for the limit as it does for the
  // tokenizer and for Python.
  std::string mac;
  for (int i = 0; i < 201; ++i) mac += "#\r";
  EXPECT_EQ(Outcome(mac), "size: 201 lines, over 200@0");
}

// At 600 levels every construct must be refused with a syntax rule instead of crashing, while 20
// levels are admitted, so any depth cap must lie between the two.
TEST(ComputeAdmissionTest, DeepNestingIsRefusedNotACrash) {
  const std::string def = "def compute(data):\n    return ";
  struct Row {
    const char* name;
    std::string open, close;
  };
  const std::array<Row, 7> rows = {{
      {"parentheses", "(", ")"},
      {"lists", "[", "]"},
      {"calls", "len(", ")"},
      {"unary minus", "-", ""},
      {"not", "not ", ""},
      {"lambdas", "lambda: ", ""},
      {"conditionals", "1 if 1 else ", ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string deep = def, shallow = def;
    // Rows with an empty close, such as unary minus or "not", build prefix chains, so the depth
    // comes from the operators alone.
    for (int i = 0; i < 600; ++i) deep += row.open;
    deep += "1";
    for (int i = 0; i < 600; ++i) deep += row.close;
    EXPECT_EQ(Outcome(deep + "\n"), "syntax: the admitted-subset reader could not read it@0");
    for (int i = 0; i < 20; ++i) shallow += row.open;
    shallow += "1";
    for (int i = 0; i < 20; ++i) shallow += row.close;
    EXPECT_EQ(Outcome(shallow + "\n"), "admitted");
  }
  std::string chain = def + "data";
  // Subscripts add no nesting of brackets in the text, yet a chain of 2000 is refused as too deep
  // as well.
  for (int i = 0; i < 2000; ++i) chain += "[0]";
  EXPECT_EQ(Outcome(chain + "\n"), "syntax: the admitted-subset reader could not read it@0");
  std::string blocks = "def compute(data):\n";
  // Each "if" is indented one space deeper than the last, giving 105 nested blocks with the return
  // at 106 spaces, and block depth is refused like expression depth.
  for (int i = 0; i < 105; ++i) blocks += std::string(static_cast<std::size_t>(i + 1), ' ') + "if 1:\n";
  blocks += std::string(106, ' ') + "return 1\n";
  EXPECT_EQ(Outcome(blocks), "syntax: the admitted-subset reader could not read it@0");
}

TEST(ComputeAdmissionTest, AnotherPacksModulesAndBuiltins) {
  // The pack is a local value, so narrowing it leaves the default untouched for other tests.
  PromptPack pack = PromptPack::Default();
  pack.AllowedModules = {"math"};
  pack.AllowedBuiltins = {"len", "ValueError"};
  // With math the only allowed module, statistics is refused; Rule carries no line because Outcome
  // is bypassed.
  EXPECT_EQ(Compute::Admit("import statistics\n", &pack).Rule, "import: statistics");
  // ValueError is admitted as a handler here only because this pack lists it, unlike the default
  // table above, where it is refused.
  EXPECT_TRUE(Compute::Admit("def compute(d):\n    try:\n        return len(d)\n    except ValueError:\n        return 0\n",
                             &pack)
                  .Admitted);
  // sum is refused, so the pack's list replaces the default built-ins rather than adding to them.
  EXPECT_EQ(Compute::Admit("def compute(d):\n    return sum(d)\n", &pack).Rule,
            "name: sum is not bound, imported or an allowed built-in");
  // A pack that allows a dangerous built-in still does not admit reading it.
  pack.AllowedBuiltins.push_back("getattr");
  // getattr gets its own builtin rule even when listed, so some built-ins are refused whatever a
  // pack allows.
  EXPECT_EQ(Compute::Admit("def compute(d):\n    return getattr(d, 'x')\n", &pack).Rule, "builtin: getattr");
}

}  // namespace
}  // namespace kiv
