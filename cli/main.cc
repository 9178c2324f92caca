// `kiv`: the command-line front of the planning library and the policy
// runtime. The first argument names a verb; the rest belong to the verb.
#include <csignal>
#include <cstdio>
#include <string_view>

#include "cli/options.h"
#include "cli/standard_streams.h"
#include "cli/verbs.h"
#include "plan/support/json_writer.h"

namespace {

void print_usage(std::FILE* stream) {
  std::fprintf(stream, "usage: kiv <verb> [arguments]\n\nverbs:\n");
  for (const kiv_cli::verb& verb : kiv_cli::all_verbs()) {
    std::fprintf(stream, "  kiv %.*s %.*s\n      %.*s\n", static_cast<int>(verb.name.size()),
                 verb.name.data(), static_cast<int>(verb.usage.size()), verb.usage.data(),
                 static_cast<int>(verb.summary.size()), verb.summary.data());
  }
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    print_usage(stderr);
    return kiv_cli::kExitUsage;
  }
  std::string_view name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    print_usage(stdout);
    return kiv_cli::kExitOk;
  }
  for (const kiv_cli::verb& verb : kiv_cli::all_verbs()) {
    if (verb.name != name) continue;
    // "kiv plan --help" asks for the usage: it names no request file, and
    // "kiv call --help" no operation.
    if (argc > 2 && kiv_cli::IsHelp(argv[2])) return kiv_cli::Help(name);
    return verb.run({argv + 2, static_cast<std::size_t>(argc - 2)});
  }
  std::fprintf(stderr, "kiv: unknown verb '%s'\n", kiv::ShownOnOneLine(name).c_str());
  print_usage(stderr);
  return kiv_cli::kExitUsage;
}

// The verb argv[1] names, or "" for none (`kiv --help`, an unknown verb).
std::string_view VerbNamed(int argc, char** argv) {
  if (argc < 2) return {};
  for (const kiv_cli::verb& verb : kiv_cli::all_verbs())
    if (verb.name == argv[1]) return verb.name;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit then fails the write (EFBIG), which the verbs report
  // and clean up after, instead of killing the process part way.
  std::signal(SIGXFSZ, SIG_IGN);
  kiv_cli::TakeStandardStreams();
  const int status = Run(argc, argv);
  return kiv_cli::CloseStandardOutput(VerbNamed(argc, argv), status);
}
