// The table of verbs; add a row for each new verb file.
#include <array>

#include "cli/verbs.h"

namespace kiv_cli {

std::span<const verb> all_verbs() {
  static constexpr std::array kVerbs = {
      verb{"call", "<operation> [request-file|-]",
           "send a request to the policy runtime and print its reply", run_call},
#ifdef KIV_HAVE_PLAN
      verb{"tools",
           "--assembly-path <dll> [--search-path <folder>]... [--confirmation-carrier <tool>]... "
           "[--sandboxed <attribute>] [--custom <attribute>] [--resource-uri <attribute>] "
           "[--declared-absent <marker>]... [--consent-predicate <text>] "
           "[--tools-file-path <json>] [--out <file>]",
           "read a host assembly's tools into a catalogue document", run_tools},
      verb{"agents",
           "--publish-directory <folder> --factory-type <type> --constants-type <type> "
           "--engine-assembly <dll> [--out <file>]",
           "read a host's agents (needs the host's code to run: not supported here)", run_agents},
      verb{"surfaces",
           "--publish-directory <folder> --assembly-name <dll> --relay-allowlist-type <type> "
           "--relay-allowlist-member <member> --style-whitelist-type <type> "
           "--style-whitelist-member <member> [--out <file>]",
           "read a host's relay methods and style variables (not supported here)", run_surfaces},
      verb{"merge", "[--out <file>] <catalogue.json>...",
           "merge partial catalogues into one, ordered by name", run_merge},
      verb{"bench",
           "score <corpus-dir> <observations>... [--date YYYY-MM-DD] [--prices FILE] "
           "[--json FILE] [--markdown FILE] | local <corpus-dir> [--catalogue FILE] "
           "[--lexicon FILE] [--vocabulary FILE] [--rung L0..L5] [--date YYYY-MM-DD] [--out FILE]\n"
           "  kiv bench fleet --catalogue FILE --week FILE [--week FILE]... --evaluation FILE [--lexicon FILE] "
           "[--pooled FILE]... [--held-out FILE] [--configurations FILE] [--date YYYY-MM-DD] [--out FILE] [--progress]",
           "score recorded benchmark observations into JSON and Markdown reports, record the "
           "system's own observations of a corpus, or replay weeks of feedback through mining and the gates",
           run_bench},
      verb{"dialogues",
           "--cases <json> --catalogue <json> [--lexicon <json>] [--vocabulary <json>] "
           "[--rung L0..L5] [--max-hops <n>] [--baseline <json>] [--write-baseline <json>] "
           "[--report <json>] [--every-case]",
           "replay scripted conversations and check them against a baseline", run_dialogues},
      verb{"plan", "[request-file|-]",
           "send a plan request to the planning library and print its reply", run_plan},
      verb{"intents",
           "--catalogue <json> [--probes <json>] [--lexicon <json>] [--rung L0..L5] [--threads <n>] "
           "[--out <file>]",
           "derive the intent library at the rung the ladder chooses", run_intents},
      verb{"lexicon", "--wordnet <WN-LMF xml[.gz]> [--out <file>] [--notice <file>] [--progress]",
           "build the lexicon file from Open English WordNet", run_lexicon},
      verb{"route",
           "--catalogue <json> [--probes <json>] [--lexicon <json>] [--generator-version <v>] "
           "[--out <cs>] [--report <json>] [--baseline <json>] [--write-baseline <json>]",
           "generate the C# router table and its route report, checked against a baseline", run_route},
      verb{"quality",
           "corpus --catalogue <json> [--lexicon <json>] [--vocabulary <json>] [--rung L0..L5] [--seed <n>] "
           "[--ambiguous-share <x>] [--phrasings <n>] [--titles] [--out <file>]\n"
           "  kiv quality report --corpus <json> --catalogue <json> [--lexicon <json>] "
           "[--vocabulary <json>] [--rung L0..L5] [--selector <name>] [--out <file>]",
           "build a probe corpus from a catalogue; measure the selector on a corpus and print the quality report",
           run_quality},
      verb{"ratchet",
           "--cases <json> --catalogue <json> --rung L0..L5 [--lexicon <json>] [--vocabulary <json>] "
           "[--split all|tuning|held-out] [--report <json>] [--baseline <json>] [--write-baseline <json>]",
           "score labelled cases through the selector and check them against a ratchet baseline", run_ratchet},
      verb{"typo",
           "--cases <json> --catalogue <json> --rung L0..L5 [--lexicon <json>] [--vocabulary <json>] "
           "[--typed-vocabulary <json>] [--every] [--threads <n>] [--report <json>] [--baseline <json>] "
           "[--write-baseline <json>] [--progress]",
           "score misspelt variants of labelled cases and check them against a typo baseline", run_typo},
      verb{"feedback",
           "append --log FILE [RECORDS|-]\n"
           "  kiv feedback cases --log FILE [--split all|tuning|held-out] [--skip-bad-lines] [--out FILE]",
           "append thumbed answers to a feedback log, or turn a log into labelled cases", run_feedback},
      verb{"grammar",
           "report --log FILE --catalogue FILE [--vocabulary FILE] [--lexicon FILE] [--rung L3] [--k 5] "
           "[--skip-bad-lines] [--out FILE]\n"
           "  kiv grammar triage --pooled FILE --catalogue FILE [--vocabulary FILE] [--lexicon FILE] [--rung L3] "
           "[--agent NAME] [--min-tenants 2] [--out FILE]\n"
           "  kiv grammar shipped --triage FILE --release NAME --catalogue FILE [--vocabulary FILE] "
           "[--lexicon FILE] [--rung L3] [--out FILE]\n"
           "  kiv grammar alphabet [--digest] [--out FILE]",
           "grammar shapes of a feedback log, their triage across tenants and what a release shipped", run_grammar},
      verb{"vocabulary",
           "mine --catalogue FILE --log FILE [--vocabulary FILE] [--corpus FILE] [--lexicon FILE] [--rung L3] "
           "[--min-support 2] [--threads N] [--out FILE] [--progress]\n"
           "  kiv vocabulary gate --catalogue FILE --log FILE [--vocabulary FILE] [--corpus FILE] [--lexicon FILE] "
           "[--rung L3] [--min-support 2] [--threads N] [--ratchet-baseline NAME=FILE]... [--dialogues FILE --dialogue-baseline FILE] "
           "[--route-baseline FILE --probes FILE] [--previous-digest HEX] [--apply] [--out FILE] [--progress]\n"
           "  kiv vocabulary draft --catalogue FILE [--client FILE] [--lexicon FILE] [--out FILE]",
           "mine client vocabulary rows from a feedback log that fix wrong answers and break nothing, gate "
           "the mined vocabulary against five regression gates and write their ledger (applying it with "
           "--apply when every gate held), or draft a client vocabulary for a catalogue from a lexicon",
           run_vocabulary},
      verb{"canonical", "[FILE|-] [--digest] [--out FILE]", "write a JSON document in the authoring canonical form",
           run_canonical},
#endif
  };
  return kVerbs;
}

}  // namespace kiv_cli
