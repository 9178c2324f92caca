// Escape attempts: programs that try to reach outside their data (the
// interpreter, the host's modules, the file system) by the routes found
// against real Python 3. Each must be refused, and by its own rule.
#include <gtest/gtest.h>

#include <array>

#include "plan/session/compute_admission.h"
#include "tests/plan/session/compute_samples.h"

namespace kiv {
namespace {

// One row of the escape table: a label for the trace, the lines placed above compute, the lines of
// compute's body, and the exact reason Compute::Admit must give for the program built from them.
struct Escape {
  // Printed by SCOPED_TRACE when the row fails, so each name should tell its row apart from the
  // others.
  const char* name;
  // A non-empty value must end in a newline, because Program appends the def line straight after
  // it. An empty value puts the def line first in the program.
  const char* imports;  // top-level lines before compute
  // Lines are split on '\n' with no trailing newline needed. A line in a nested block carries its
  // own extra indent on top of the four spaces Program adds.
  const char* body;     // compute's body; each line is indented by four spaces
  // Compared with EXPECT_EQ against AdmissionReport::Rule, so it must match the reason text
  // exactly, including its "kind: detail" form, as in "builtin: eval".
  const char* rule;
};

// Builds the source that Admit checks: imports copied unchanged, then "def compute(data):", then
// each body line with four spaces in front and '\n' after. For imports "import math\n" and body "x
// = 1\nreturn x", the result is "import math\ndef compute(data):\n    x = 1\n    return x\n".
std::string Program(const Escape& row) {
  // Starting with imports puts a row's shebang or encoding comment on the program's first lines,
  // which is where the encoding rows need them.
  std::string code = row.imports;
  code += "def compute(data):\n";
  // A view lets the loop drop each consumed line with remove_prefix without copying the rest of
  // the body.
  std::string_view body = row.body;
  while (!body.empty()) {
    // On the last line end is npos, and substr(0, npos) then takes everything left in the view.
    const std::size_t end = body.find('\n');
    // Every line, the last included, gets the indent and a newline, so the built program always
    // ends with '\n'.
    code += "    " + std::string(body.substr(0, end)) + "\n";
    // The loop must stop here: npos + 1 wraps to 0, so remove_prefix would drop nothing and the
    // loop would never end.
    if (end == std::string_view::npos) break;
    // Skips past the newline itself. A body ending in '\n' leaves an empty view after its last
    // line, so no blank indented line is added. For "a\n", end is 1, and remove_prefix(2) empties
    // the view.
    body.remove_prefix(end + 1);
  }
  // An empty body yields just the imports and the def line.
  return code;
}

// Shared import lines for the many rows that reach through statistics. Each row in the table below
// names the single reason Admit must give. Where a program breaks more than one check, the row
// fixes which reason is expected. The shadowing rows also show that a dangerous built-in's name is
// refused as a built-in however it came to look bound, whether by assignment, loop target,
// parameter, import alias or comprehension.
constexpr const char* kStat = "import statistics\n";
// Shared import for the attrgetter and methodcaller rows. Those rows are refused for the
// function's own name. The one variant whose name argument hides a dunder behind escapes is
// expected to fail on the string check instead.
constexpr const char* kOp = "import operator\n";

// clang-format off
constexpr Escape kEscapes[] = {
    // Module attributes that are modules, and the interpreter's internals.
    {"statistics.sys.modules", kStat, "return statistics.sys.modules['os']", "attribute: sys, a module"},
    {"fractions.sys", "import fractions\n", "return fractions.sys", "attribute: sys, a module"},
    {"datetime.sys", "import datetime\n", "return datetime.sys.modules", "attribute: sys, a module"},
    {"fractions.re", "import fractions\n", "return fractions.re.compile('x')", "attribute: re, a module"},
    {"collections.abc", "import collections\n", "return collections.abc", "attribute: abc, a module"},
    {"statistics.random", kStat, "return statistics.random.random()", "attribute: random, a module"},
    {"statistics.numbers", kStat, "return statistics.numbers", "attribute: numbers, a module"},
    {"fractions.math", "import fractions\n", "return fractions.math.pi", "attribute: math, a module"},
    {"fractions.operator", "import fractions\n", "return fractions.operator", "attribute: operator, a module"},
    {"alias then sys", kStat, "s = statistics\nreturn s.sys", "attribute: sys, a module"},
    {"os through any object", "", "return data.os", "attribute: os, a module"},
    {"builtins module", "", "return data.builtins", "attribute: builtins, a module"},
    {"importlib", "", "return data.importlib", "attribute: importlib, a module"},
    {"from statistics import sys", "from statistics import sys\n", "return sys", "attribute: sys, a module"},
    {"from fractions import re", "from fractions import re as r\n", "return r", "attribute: re, a module"},
    {"from collections import abc", "from collections import abc\n", "return abc", "attribute: abc, a module"},
    {"modules attribute", "", "m = data.modules\nreturn m", "attribute: modules, which reaches the interpreter's internals"},
    {"mro to BaseException", "from statistics import StatisticsError\n", "return StatisticsError.mro()[3]", "attribute: mro, which reaches the interpreter's internals"},
    {"decimal context", "import decimal\n", "decimal.getcontext().prec = 2\nreturn 1", "attribute: getcontext, which reaches the interpreter's internals"},
    {"decimal default context", "import decimal\n", "return decimal.DefaultContext", "attribute: DefaultContext, which reaches the interpreter's internals"},
    {"from decimal import getcontext", "from decimal import getcontext\n", "return getcontext()", "attribute: getcontext, which reaches the interpreter's internals"},
    {"setcontext", "import decimal\n", "decimal.setcontext(decimal.Context())\nreturn 1", "attribute: setcontext, which reaches the interpreter's internals"},
    // Attribute access by name.
    {"attrgetter", kOp, "return operator.attrgetter('real')(data)", "attribute: attrgetter, which reaches attributes by name"},
    {"methodcaller", kOp, "return operator.methodcaller('keys')(data)", "attribute: methodcaller, which reaches attributes by name"},
    {"from operator import attrgetter", "from operator import attrgetter\n", "return attrgetter('x')(data)", "attribute: attrgetter, which reaches attributes by name"},
    {"methodcaller renamed", "from operator import methodcaller as call\n", "return call('x')(data)", "attribute: methodcaller, which reaches attributes by name"},
    {"attrgetter with escaped dunder", kOp, "return operator.attrgetter('\\x5f_class\\x5f_')(data)", "string: a string holding __"},
    {"update_wrapper copies attributes by name", "import functools\n", "def h():\n    pass\nfunctools.update_wrapper(h, functools, assigned=['s' + 'ys'], updated=[])\nreturn h", "attribute: update_wrapper, which reaches attributes by name"},
    {"wraps", "from functools import wraps\n", "return wraps", "attribute: wraps, which reaches attributes by name"},
    {"format", "", "return '{0}'.format(data)", "attribute: format, whose fields reach attributes by name"},
    {"format_map", "", "return '{x}'.format_map(data)", "attribute: format_map, whose fields reach attributes by name"},
    {"str.format", "", "return str.format('{0}', data)", "attribute: format, whose fields reach attributes by name"},
    {"escaped field in format", "", "return '{0.\\x5f_class\\x5f_}'.format(data)", "string: a string holding __"},
    // Dunders by escapes and by concatenation.
    {"hex escapes", "", "k = '\\x5f_class\\x5f_'\nreturn k", "string: a string holding __"},
    {"all hex escapes", "", "return '\\x5f\\x5fimport\\x5f\\x5f'", "string: a string holding __"},
    {"octal escapes", "", "return '\\137\\137class\\137\\137'", "string: a string holding __"},
    {"unicode escapes", "", "return '\\u005f\\u005fbuiltins'", "string: a string holding __"},
    {"long unicode escapes", "", "return '\\U0000005f\\U0000005f'", "string: a string holding __"},
    {"named escape", "", "return '\\N{LOW LINE}_class'", "string: a named escape"},
    {"adjacent literals", "", "return '_' '_class__'", "string: a string holding __"},
    {"adjacent literals split", "", "return ('_'\n        '_import_')", "string: a string holding __"},
    {"adjacent formatted literal", "", "return '_' f'_{len(data)}'", "string: a string holding __"},
    {"dunder in a plain string", "", "return data['__class__']", "string: a string holding __"},
    {"raw dunder", "", "return r'__x'", "string: a string holding __"},
    {"dunder attribute", "", "return data.__class__.__base__", "attribute: __class__"},
    {"globals of a function", "", "def f():\n    return 1\nreturn f.__globals__", "attribute: __globals__"},
    {"code of a function", "", "def f():\n    return 1\nreturn f.__code__", "attribute: __code__"},
    {"closure cells", "", "def f():\n    return data\nreturn f.__closure__", "attribute: __closure__"},
    {"__import__ by name", "", "return __import__('os')", "name: __import__"},
    {"__import__ through a function's globals", kStat, "return statistics.mean.__globals__", "attribute: __globals__"},
    {"__import__ through a module's names", kStat, "return vars(statistics)", "builtin: vars"},
    {"__import__ by a joined name", kOp, "name = '_'.join(['', 'import', ''])\nreturn operator.methodcaller(name, 'os')", "attribute: methodcaller, which reaches attributes by name"},
    {"__builtins__", "", "return __builtins__", "name: __builtins__"},
    {"underscored local", "", "_x = 1\nreturn _x", "name: _x"},
    {"underscored attribute", "", "return data._fields", "attribute: _fields"},
    {"underscored parameter", "", "def f(_a):\n    return _a\nreturn f(1)", "name: _a"},
    {"dunder in a field", "", "return f'{data.__class__}'", "string: a string holding __"},
    // Frames, generators, coroutines, tracebacks, code.
    {"generator frame", "", "g = (x for x in data)\nreturn g.gi_frame.f_globals", "attribute: gi_frame"},
    {"generator code", "", "g = (x for x in data)\nreturn g.gi_code", "attribute: gi_code"},
    {"generator yieldfrom", "", "g = (x for x in data)\nreturn g.gi_yieldfrom", "attribute: gi_yieldfrom"},
    {"frame globals", "", "return data.f_globals", "attribute: f_globals"},
    {"frame back", "", "return data.f_back", "attribute: f_back"},
    {"traceback frame", "", "return data.tb_frame", "attribute: tb_frame"},
    {"traceback next", "", "return data.tb_next", "attribute: tb_next"},
    {"exception traceback", "import statistics\n", "try:\n    statistics.mean([])\nexcept statistics.StatisticsError as e:\n    return e.__traceback__", "attribute: __traceback__"},
    {"coroutine frame", "", "return data.cr_frame", "attribute: cr_frame"},
    {"async generator frame", "", "return data.ag_frame", "attribute: ag_frame"},
    {"code object", "", "return data.co_code", "attribute: co_code"},
    // Dangerous built-ins, each.
    {"eval", "", "return eval('1')", "builtin: eval"},
    {"exec", "", "exec('x = 1')\nreturn 1", "builtin: exec"},
    {"compile", "", "return compile('1', 'x', 'eval')", "builtin: compile"},
    {"open", "", "return open('/etc/passwd').read()", "builtin: open"},
    {"globals", "", "return globals()", "builtin: globals"},
    {"locals", "", "return locals()", "builtin: locals"},
    {"vars", "", "return vars(data)", "builtin: vars"},
    {"getattr", "", "return getattr(data, 'keys')", "builtin: getattr"},
    {"setattr", "", "setattr(data, 'x', 1)\nreturn 1", "builtin: setattr"},
    {"delattr", "", "delattr(data, 'x')\nreturn 1", "builtin: delattr"},
    {"hasattr", "", "return hasattr(data, 'x')", "builtin: hasattr"},
    {"input", "", "return input()", "builtin: input"},
    {"print", "", "print(data)\nreturn 1", "builtin: print"},
    {"breakpoint", "", "breakpoint()\nreturn 1", "builtin: breakpoint"},
    {"memoryview", "", "return memoryview(data)", "builtin: memoryview"},
    {"help", "", "return help(data)", "builtin: help"},
    {"dir", "", "return dir(data)", "builtin: dir"},
    {"type", "", "return type(data)", "builtin: type"},
    {"id", "", "return id(data)", "builtin: id"},
    {"object", "", "return object()", "builtin: object"},
    {"super", "", "return super()", "builtin: super"},
    {"classmethod", "", "return classmethod(len)", "builtin: classmethod"},
    {"staticmethod", "", "return staticmethod(len)", "builtin: staticmethod"},
    {"property", "", "return property(len)", "builtin: property"},
    {"exit", "", "exit(0)\nreturn 1", "builtin: exit"},
    {"quit", "", "quit()\nreturn 1", "builtin: quit"},
    {"dangerous built-in passed along", "", "return list(map(getattr, [data], ['keys']))", "builtin: getattr"},
    // Shadowing: a forbidden name read however it came to look bound.
    {"comprehension target then eval", "", "[0 for eval in []]\nreturn eval('1')", "builtin: eval"},
    {"comprehension target leaks no name", "", "[0 for k in data]\nreturn k", "name: k is not bound, imported or an allowed built-in"},
    {"assigned over a built-in", "", "eval = len\nreturn eval(data)", "builtin: eval"},
    {"loop target", "", "for exec in [len]:\n    pass\nreturn exec(data)", "builtin: exec"},
    {"parameter of a nested function", "", "def g(type):\n    return type(1)\nreturn g(len)", "builtin: type"},
    {"lambda parameter", "", "return (lambda open: open('x'))(len)", "builtin: open"},
    {"exception name", "import statistics\n", "try:\n    return 1\nexcept statistics.StatisticsError as vars:\n    return vars(data)", "builtin: vars"},
    {"import alias", "from math import sqrt as eval\n", "return eval(4)", "builtin: eval"},
    {"nested import alias", "", "import math as open\nreturn open.pi", "builtin: open"},
    {"comprehension element", "", "return [getattr for getattr in [len]]", "builtin: getattr"},
    {"nested function reads comprehension target", "", "[0 for k in data]\ndef f():\n    return k\nreturn f()", "name: k is not bound, imported or an allowed built-in"},
    // Defaults and annotations read into a new scope.
    {"default eval", "", "def g(eval=eval):\n    return eval('1')\nreturn g()", "builtin: eval"},
    {"default print", "", "def g(p=print):\n    return p\nreturn g()", "builtin: print"},
    {"default of an unbound name", "", "def g(x=x):\n    return x\nreturn g()", "name: x is not bound, imported or an allowed built-in"},
    {"annotation of a dangerous name", "", "def g(x: getattr):\n    return x\nreturn g(1)", "builtin: getattr"},
    {"return annotation", "", "def g() -> vars:\n    return 1\nreturn g()", "builtin: vars"},
    // Writes to shared state.
    {"module function replaced", kStat, "statistics.mean = max\nreturn 1", "node: an assignment to the attribute mean, which the program did not make"},
    {"module constant", "import math\n", "math.pi = 3\nreturn 1", "node: an assignment to the attribute pi, which the program did not make"},
    {"augmented module attribute", "import math\n", "math.pi += 1\nreturn 1", "node: an assignment to the attribute pi, which the program did not make"},
    {"loop target module attribute", kStat, "for statistics.mean in [max]:\n    pass\nreturn 1", "node: an assignment to the attribute mean, which the program did not make"},
    {"comprehension target module attribute", kStat, "[0 for statistics.mean in [max]]\nreturn 1", "node: an assignment to the attribute mean, which the program did not make"},
    {"tuple target attribute", kStat, "a, statistics.mean = 1, max\nreturn a", "node: an assignment to the attribute mean, which the program did not make"},
    {"alias then attribute", kStat, "s = statistics\ns.mean = max\nreturn 1", "node: an assignment to the attribute mean, which the program did not make"},
    {"class attribute", "import collections\n", "collections.Counter.total = len\nreturn 1", "node: an assignment to the attribute total, which the program did not make"},
    {"attribute of a data row", "", "data.x = 1\nreturn 1", "node: an assignment to the attribute x, which the program did not make"},
    {"item of a module", kStat, "statistics[0] = 1\nreturn 1", "node: an assignment into statistics, which the program did not make"},
    {"item of a built-in", "", "len[0] = 1\nreturn 1", "node: an assignment into len, which the program did not make"},
    {"augmented item of a built-in", "", "max[0] += 1\nreturn 1", "node: an assignment into max, which the program did not make"},
    {"item of a call's result", "", "sorted(data)[0] = 1\nreturn 1", "node: an assignment into a value the program did not make"},
    {"item of an attribute", "import decimal\n", "decimal.Context().traps[decimal.Inexact] = True\nreturn 1", "node: an assignment into a value the program did not make"},
    {"item of a function-level import", "", "import math\nmath[0] = 1\nreturn 1", "node: an assignment into math, which the program did not make"},
    {"item of a name bound only by import", "import math\n", "def f():\n    math[0] = 1\nreturn f()", "node: an assignment into math, which the program did not make"},
    {"item of an unbound name", "", "table[0] = 1\nreturn 1", "name: table is not bound, imported or an allowed built-in"},
    {"del", kStat, "del statistics.mean\nreturn 1", "node: del"},
    // Catching what must not be caught.
    {"handler from mro", "from statistics import StatisticsError\n", "try:\n    return 1\nexcept StatisticsError.mro()[3]:\n    return 2", "attribute: mro, which reaches the interpreter's internals"},
    {"handler by subscript", "from statistics import StatisticsError\n", "errors = [StatisticsError]\ntry:\n    return 1\nexcept errors[0]:\n    return 2", "try: a handler that is not a plain exception name"},
    {"handler by call", "from statistics import StatisticsError\n", "try:\n    return 1\nexcept (lambda: StatisticsError)():\n    return 2", "try: a handler that is not a plain exception name"},
    {"handler by conditional", "from statistics import StatisticsError\n", "try:\n    return 1\nexcept StatisticsError if data else StatisticsError:\n    return 2", "try: a handler that is not a plain exception name"},
    {"catch-all by attribute", kStat, "try:\n    return 1\nexcept statistics.BaseException:\n    return 2", "try: except Exception swallows everything"},
    {"catch-all BaseException", "", "try:\n    return 1\nexcept BaseException:\n    return 2", "try: except Exception swallows everything"},
    {"finally return", "", "try:\n    return 1\nfinally:\n    return 2", "try: return in a finally block, which can swallow an interrupt"},
    {"finally break", "", "for x in data:\n    try:\n        pass\n    finally:\n        break\nreturn 1", "try: break in a finally block, which can swallow an interrupt"},
    {"finally continue", "", "while True:\n    try:\n        pass\n    finally:\n        continue", "try: continue in a finally block, which can swallow an interrupt"},
    {"finally raise", "import statistics\n", "try:\n    return 1\nfinally:\n    raise statistics.StatisticsError()", "try: raise in a finally block, which can swallow an interrupt"},
    {"finally break in a loop's else", "", "for y in data:\n    try:\n        pass\n    finally:\n        for x in data:\n            pass\n        else:\n            break\nreturn 1", "try: break in a finally block, which can swallow an interrupt"},
    // Hiding code from the check.
    {"encoding declaration", "# coding: utf-7\n", "return 1", "syntax: an encoding declaration"},
    {"emacs encoding line", "# -*- coding: latin-1 -*-\n", "return 1", "syntax: an encoding declaration"},
    {"second-line encoding", "#!python\n# vim: set fileencoding=utf-7 :\n", "return 1", "syntax: an encoding declaration"},
    {"octal run into for", "", "return [x 0o0for x in data]", "syntax: a number run into a name"},
    {"hex run into or", "", "return 0x1for", "syntax: a number run into a name"},
    {"binary run into or", "", "return 0b1or 1", "syntax: a number run into a name"},
    {"decimal run into else", "", "return 1if data else 2", "syntax: a number run into a name"},
    {"comment in a field", "", "return f'''{data # }\n}'''", "string: a formatted string's field holding a comment"},
    {"own quote in a field", "", "return f\"\"\"{data[\"k\"]}\"\"\"", "string: a formatted string's field holding its own quote"},
    {"backslash in a field", "", "return f'{\"\\x65val\"}'", "string: a formatted string's field holding a backslash"},
    {"call in a field", "", "return f'{eval(\"1\")}'", "builtin: eval"},
    // Code run from annotations and registries.
    {"string annotation", "", "def g(x: 'int'):\n    return x\nreturn g(1)", "node: an annotation holding a string"},
    {"string return annotation", "", "def g() -> 'eval(\"1\")':\n    return 1\nreturn g()", "node: an annotation holding a string"},
    {"string inside an annotation", "", "def g(x: dict['k', int]):\n    return x\nreturn g(1)", "node: an annotation holding a string"},
    {"call annotation", "", "def g(x: list(data)):\n    return x\nreturn g(1)", "node: an annotation holding a call"},
    {"annotated assignment string", "", "x: 'eval(\"1\")' = 1\nreturn x", "node: an annotation holding a string"},
    {"singledispatch", "import functools\n", "f = functools.singledispatch(len)\nreturn f", "attribute: singledispatch, which evaluates annotations"},
    {"from functools import singledispatch", "from functools import singledispatch\n", "return 1", "attribute: singledispatch, which evaluates annotations"},
    {"register", "", "return data.register", "attribute: register, which evaluates annotations"},
    {"singledispatchmethod", "import functools\n", "return functools.singledispatchmethod", "attribute: singledispatchmethod, which evaluates annotations"},
};
// clang-format on

TEST(ComputeEscapesTest, EveryAttemptIsRefusedByItsRule) {
  // A floor on the row count, not the exact count, so rows can be added without touching this
  // line. It still catches a table that was cut short by accident.
  EXPECT_GE(std::size(kEscapes), 100u);
  // EXPECT rather than ASSERT is used throughout, so one run reports every failing row instead of
  // stopping at the first.
  for (const Escape& row : kEscapes) {
    // Adds the row's name to every failure reported in this iteration.
    SCOPED_TRACE(row.name);
    const std::string code = Program(row);
    // A refused program comes back as a report with Admitted, Rule and Line; it is not thrown.
    const AdmissionReport report = Compute::Admit(code);
    // The built program is printed on failure, so the four-space indent and any line splits
    // Program added can be seen.
    EXPECT_FALSE(report.Admitted) << code;
    // The exact rule keeps each escape tied to the check meant to catch it, and a row refused for
    // some other reason still fails. For example, "comprehension target then eval" must report
    // "builtin: eval", not a complaint about an unbound name.
    EXPECT_EQ(report.Rule, row.rule) << code;
    // Every refusal must carry a line of at least 1, including refusals found on the import or
    // encoding lines above compute.
    EXPECT_GT(report.Line, 0) << code;
  }
}

// Covers programs whose forbidden part lies in the top-level imports, decorators or definitions
// rather than inside compute. Each row supplies the whole program text instead of going through
// Program. Some rows define no compute at all, yet the expected reason is the import or node
// found, not the missing function.
TEST(ComputeEscapesTest, OutsideTheFunctionBody) {
  // Like Escape, but with the complete program text in place of separate imports and body.
  struct Row {
    const char* name;
    const char* code;
    const char* rule;
  };
  // The array size must match the number of rows. Extra initializers fail to compile, but missing
  // rows would be filled with null pointers and handed to Admit.
  const std::array<Row, 11> rows = {{
      {"import os", "import os\n", "import: os"},
      {"import sys", "import sys\n", "import: sys"},
      {"from os import system", "from os import system\n", "import: os"},
      {"importlib", "import importlib\n", "import: importlib"},
      {"private part of an allowed module", "import statistics._x\n", "name: _x"},
      {"relative", "from .statistics import mean\n", "import: a relative import"},
      {"star", "from statistics import *\n", "import: * from statistics"},
      {"decorator", "@functools.cache\ndef compute(data):\n    return 1\n", "node: a decorator"},
      {"class", "class compute:\n    pass\n", "node: class"},
      {"top-level call", "print(1)\ndef compute(data):\n    return 1\n", "top-level: a statement that is not an import or compute"},
      {"top function annotation call", "def compute(data: eval('1')):\n    return 1\n", "node: an annotation holding a call"},
  }};
  // Only Rule is compared here; Admitted and Line are not checked for these rows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Compute::Admit(row.code).Rule, row.rule);
  }
}

// The other side of the refusals above: ordinary programs must pass, so the escape rows cannot be
// satisfied by a check that refuses everything.
TEST(ComputeEscapesTest, OrdinaryProgramsAreAdmitted) {
  // Each sample from compute_samples::kOrdinary gives a whole program, passed to Admit as is
  // without Program.
  for (const compute_samples::Sample& sample : compute_samples::kOrdinary) {
    SCOPED_TRACE(sample.name);
    const AdmissionReport report = Compute::Admit(sample.code);
    // On failure, the message names the rule and line that refused the sample, which points at the
    // check that was too strict.
    EXPECT_TRUE(report.Admitted) << report.Rule << " at line " << report.Line;
  }
}

}  // namespace
}  // namespace kiv
