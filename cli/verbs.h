// The verbs of the `kiv` command-line tool. Each verb lives in its own file
// and is listed once in the table of verbs.cc.
#ifndef KIV_CLI_VERBS_H
#define KIV_CLI_VERBS_H

#include <span>
#include <string_view>

namespace kiv_cli {

// Exit statuses shared by every verb, one per kind of failure.
inline constexpr int kExitOk = 0;
// A well-formed input the library refuses, a failed check, gate or
// baseline, an error reply.
inline constexpr int kExitRefused = 1;
// A bad command line (an unknown option, an empty or bad value, a
// single-valued option given twice, a missing required option), an input
// file that cannot be read or is not JSON, an output that cannot be written.
inline constexpr int kExitUsage = 2;
// The run stopped for want of memory, or on a failure of the tool's own
// rather than of its input (main tells which).
inline constexpr int kExitStopped = 3;

// A verb receives the arguments after its own name.
using verb_runner = int (*)(std::span<char* const> arguments);

struct verb {
  std::string_view name;
  std::string_view usage;  // the arguments, as shown by `kiv help`
  std::string_view summary;
  verb_runner run;
};

std::span<const verb> all_verbs();

// `kiv call <operation> [request-file|-]`.
int run_call(std::span<char* const> arguments);

#ifdef KIV_HAVE_PLAN
// The toolkit's extraction verbs (extract_verbs.cc).
int run_tools(std::span<char* const> arguments);
int run_agents(std::span<char* const> arguments);
int run_surfaces(std::span<char* const> arguments);
int run_merge(std::span<char* const> arguments);
// `kiv bench score ...` (bench_verb.cc), `kiv bench local ...`
// (bench_local_verb.cc) and `kiv bench fleet ...` (bench_fleet_verb.cc).
int run_bench(std::span<char* const> arguments);
int run_bench_local(std::span<char* const> arguments);
int run_bench_fleet(std::span<char* const> arguments);
// `kiv dialogues ...` (dialogues_verb.cc).
int run_dialogues(std::span<char* const> arguments);
// `kiv plan [request-file|-]`.
int run_plan(std::span<char* const> arguments);
// The intents, lexicon and route verbs (route_verbs.cc).
int run_intents(std::span<char* const> arguments);
int run_lexicon(std::span<char* const> arguments);
int run_route(std::span<char* const> arguments);
// `kiv quality corpus|report ...` (quality_verb.cc).
int run_quality(std::span<char* const> arguments);
// The ratchet and typo verbs (ratchet_verbs.cc).
int run_ratchet(std::span<char* const> arguments);
int run_typo(std::span<char* const> arguments);
// The feedback log, grammar shapes and canonical JSON (authoring_verbs.cc).
int run_feedback(std::span<char* const> arguments);
int run_grammar(std::span<char* const> arguments);
int run_vocabulary(std::span<char* const> arguments);
int run_canonical(std::span<char* const> arguments);
// `kiv vocabulary draft ...` (vocabulary_draft_verb.cc).
int run_vocabulary_draft(std::span<char* const> arguments);
#endif

}  // namespace kiv_cli

#endif  // KIV_CLI_VERBS_H
