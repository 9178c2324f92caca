// The fixed word tables of code admission (compute_admission.cc). Each table
// is searched linearly; none depends on its order.
#pragma once

#include <array>
#include <string_view>

namespace kiv::Compute::Rules {

// Python's keywords: a keyword is never a name.
inline constexpr std::array<std::string_view, 35> Keywords = {
    "False", "None",   "True",    "and",      "as",     "assert", "async", "await", "break",
    "class", "continue", "def",   "del",      "elif",   "else",   "except", "finally", "for",
    "from",  "global", "if",      "import",   "in",     "is",     "lambda", "nonlocal", "not",
    "or",    "pass",   "raise",   "return",   "try",    "while",  "with",  "yield"};

// Words refused where a statement or an operand starts.
inline constexpr std::array<std::string_view, 8> Refused = {
    "async", "await", "class", "del", "global", "nonlocal", "with", "yield"};

// Built-ins that reach outside the data. A read of one is refused wherever
// it stands, however the name came to look bound.
inline constexpr std::array<std::string_view, 27> Dangerous = {
    "open",   "exec",  "eval",       "compile",     "__import__", "globals",  "locals",
    "vars",   "getattr", "setattr",  "delattr",     "input",      "print",    "breakpoint",
    "memoryview", "help", "dir",     "type",        "id",         "object",   "super",
    "classmethod", "staticmethod", "property", "exit", "quit",    "hasattr"};

// Attribute prefixes of frames, generators, coroutines, tracebacks and code.
inline constexpr std::array<std::string_view, 6> FramePrefixes = {"gi_", "cr_", "ag_",
                                                                  "f_",  "tb_", "co_"};

// String methods whose fields reach attributes by name.
inline constexpr std::array<std::string_view, 2> FormatAttributes = {"format", "format_map"};

// Helpers that reach an attribute named by a runtime string, as getattr and
// setattr do (update_wrapper and wraps copy the attributes their "assigned"
// and "updated" arguments name).
inline constexpr std::array<std::string_view, 4> ByNameAttributes = {
    "attrgetter", "methodcaller", "update_wrapper", "wraps"};

// Dispatch registration evaluates annotations, string annotations included.
inline constexpr std::array<std::string_view, 3> DispatchAttributes = {
    "singledispatch", "singledispatchmethod", "register"};

// Names of modules: the module-valued attributes of the allowed modules
// (statistics.sys, fractions.re, collections.abc, ...) and the modules
// through which any code reaches the interpreter or the host.
inline constexpr std::array<std::string_view, 25> ModuleAttributes = {
    "abc",     "builtins", "codecs",  "ctypes",     "gc",      "importlib", "inspect",
    "io",      "marshal",  "math",    "numbers",    "operator", "os",       "pickle",
    "posix",   "random",   "re",      "subprocess", "sys",     "types",    "warnings",
    "weakref", "threading", "signal", "socket"};

// Attributes that reach the interpreter's internals or state it shares with
// the whole host: the loaded modules, a class's bases up to BaseException and
// object, and decimal's thread-wide contexts.
inline constexpr std::array<std::string_view, 8> InternalAttributes = {
    "modules",   "mro",        "getcontext",  "setcontext",
    "localcontext", "DefaultContext", "BasicContext", "ExtendedContext"};

// A handler naming one of these catches everything.
inline constexpr std::array<std::string_view, 2> CatchAll = {"Exception", "BaseException"};

inline constexpr std::array<std::string_view, 12> AugmentedAssignments = {
    "+=", "-=", "*=", "/=", "//=", "%=", "**=", ">>=", "<<=", "&=", "|=", "^="};

template <std::size_t N>
constexpr bool In(const std::array<std::string_view, N>& table, std::string_view word) {
  for (std::string_view entry : table)
    if (!entry.empty() && entry == word) return true;
  return false;
}

}  // namespace kiv::Compute::Rules
