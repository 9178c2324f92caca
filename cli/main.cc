// `kiv`: the command-line front of the planning library and the policy
// runtime. The first argument names a verb; the rest belong to the verb.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/standard_streams.h"
#ifdef KIV_HAVE_PLAN
#include "cli/verb_files.h"
#endif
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

// Runs the verb; an exception that reaches here (the verbs answer the
// library's own errors) is told in one line rather than ending the process
// by std::terminate. By then the verb's frames are gone, with the memory
// they held and the files they had begun beside their targets.
int RunStopping(int argc, char** argv) {
  const std::string_view verb = VerbNamed(argc, argv);
  const int shown = static_cast<int>(verb.size());
  const char* const space = verb.empty() ? "" : " ";
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Told without taking memory.
    std::fprintf(stderr, "kiv%s%.*s: memory ran out\n", space, shown, verb.data());
  } catch (const std::exception& error) {
    std::string what;
    try {
      what = kiv::ShownOnOneLine(error.what());
    } catch (const std::bad_alloc&) {
      // The line goes out without the failure's own words.
    }
    std::fprintf(stderr, "kiv%s%.*s: internal error: %s\n", space, shown, verb.data(), what.c_str());
  } catch (...) {
    std::fprintf(stderr, "kiv%s%.*s: internal error: an error of no known kind\n", space, shown, verb.data());
  }
  return kiv_cli::kExitStopped;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit then fails the write (EFBIG), which the verbs report
  // and clean up after, instead of killing the process part way.
  std::signal(SIGXFSZ, SIG_IGN);
  kiv_cli::TakeStandardStreams();
#ifdef KIV_HAVE_PLAN
  kiv_cli::QuietWhileReadingCommandLine({argv + 1, static_cast<std::size_t>(argc > 1 ? argc - 1 : 0)});
#endif
  const int status = RunStopping(argc, argv);
  return kiv_cli::CloseStandardOutput(VerbNamed(argc, argv), status);
}
