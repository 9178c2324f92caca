#include "plan/catalogue/router/route.h"

#include <charconv>
#include <cmath>

#include "plan/catalogue/router.h"
#include "plan/catalogue/router/router_source.h"
#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/ladder_search.h"
#include "plan/vocabulary/terms_at.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {

namespace {

const RouteOptions& Required(const RouteOptions* options) {
  if (options == nullptr) throw Error(ErrorKind::kArgument, "options: the route options are missing");
  return *options;
}

LadderReport Search(const RouteOptions& options, const Lexicon& lexicon, const HostVocabulary& vocabulary) {
  return Vocabulary::SearchWith(options.Catalogue, options.Probes, lexicon.IsEmpty(), options.LexiconSha256, 1,
                                &vocabulary, [&](Rung rung) {
                                  return Vocabulary::TermsAt(&options.Catalogue, rung, &lexicon, &vocabulary);
                                });
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
  return out;
}

}  // namespace

double RouteReport::ResolveRate() const {
  return Probes == 0 ? 1.0 : static_cast<double>(Resolved) / static_cast<double>(Probes);
}

void WriteJson(JsonWriter& writer, const UnresolvedProbe& probe) {
  writer.BeginObject();
  writer.Key("id").String(probe.Id);
  writer.Key("agent").String(probe.Agent);
  writer.Key("query").String(probe.Query);
  writer.Key("expected_tool").String(probe.ExpectedTool);
  writer.Key("answer").String(probe.Answer);
  writer.EndObject();
}

void WriteJson(JsonWriter& writer, const RouteReport& report) {
  writer.BeginObject();
  writer.Key("version").String(report.Version);
  writer.Key("rung").String(report.Rung);
  writer.Key("resolved").Int(report.Resolved);
  writer.Key("probes").Int(report.Probes);
  writer.Key("resolve_rate").Raw(Router::Number(report.ResolveRate()));
  writer.Key("collisions").BeginArray();
  for (const Collision& collision : report.Collisions) WriteJson(writer, collision);
  writer.EndArray();
  writer.Key("unresolved").BeginArray();
  for (const UnresolvedProbe& probe : report.Unresolved) WriteJson(writer, probe);
  writer.EndArray();
  writer.Key("catalogue_sha256").String(report.CatalogueSha256);
  writer.Key("router_sha256").String(report.RouterSha256);
  writer.Key("lexicon_sha256").String(report.LexiconSha256);
  writer.Key("vocabulary_sha256").String(report.VocabularySha256);
  writer.Key("titles_were_needed").Bool(report.TitlesWereNeeded);
  writer.Key("ladder").BeginArray();
  for (const RungReport& rung : report.Ladder) WriteJson(writer, rung);
  writer.EndArray();
  writer.EndObject();
}

namespace Router {

std::string Number(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

std::string Sha256(std::optional<std::string_view> text) { return Sha256Hex(text.value_or(std::string_view())); }

std::string RungOf(const OrdinalMap<Rung>* rungs, std::string_view term) {
  if (rungs != nullptr) {
    const auto found = rungs->find(term);
    if (found != rungs->end()) return std::string(NameOf(found->second));
  }
  return std::string(NameOf(Rung::L0));
}

std::string AnswerOf(bool resolved, const std::string& tool, const std::vector<std::string>& candidates,
                     const std::vector<std::string>& missing) {
  if (resolved) return tool;
  if (candidates.size() >= 2) return "ambiguous: " + Joined(candidates);
  if (!missing.empty()) return "incomplete: " + Joined(missing);
  return "none";
}

LadderReport Analyse(const RouteOptions* options) {
  const RouteOptions& given = Required(options);
  const Lexicon& lexicon = given.Lexicon != nullptr ? *given.Lexicon : Lexicon::Empty();
  const HostVocabulary& vocabulary = given.Vocabulary != nullptr ? *given.Vocabulary : HostVocabulary::Shared();
  return Search(given, lexicon, vocabulary);
}

RouteResult Generate(const RouteOptions* options) {
  const RouteOptions& given = Required(options);
  const Lexicon& lexicon = given.Lexicon != nullptr ? *given.Lexicon : Lexicon::Empty();
  const HostVocabulary& vocabulary = given.Vocabulary != nullptr ? *given.Vocabulary : HostVocabulary::Shared();

  RouteResult result;
  result.Ladder = Search(given, lexicon, vocabulary);
  const Rung rung = RungNamed(result.Ladder.Chosen).value_or(Rung::L0);
  // TermsAt already gives its rows in ordinal order of name (a stable order).
  const TermTable table = Vocabulary::TermsAt(&given.Catalogue, rung, &lexicon, &vocabulary);

  RouteReport& report = result.Report;
  report.Rung = result.Ladder.Chosen;
  report.Probes = static_cast<int>(given.Probes.size());
  report.CatalogueSha256 = given.CatalogueSha256;
  report.LexiconSha256 = given.LexiconSha256;
  report.VocabularySha256 = VocabularyFile::DigestOf(VocabularyFile::Canonical(vocabulary));
  report.TitlesWereNeeded = result.Ladder.TitlesWereNeeded;
  report.Ladder = result.Ladder.Rungs;
  for (const RungReport& searched : result.Ladder.Rungs) {
    if (searched.Rung == report.Rung) {
      report.Collisions = searched.Collisions;
      break;
    }
  }

  const auto reader = vocabulary.Reader();
  for (const Probe& probe : given.Probes) {
    const std::vector<std::string> visible = VisibleTo(&given.Catalogue, probe.Agent);
    const Selection answer = reader->Select(table, probe.Query, visible, probe.Agent);
    if (answer.IsResolved() && answer.Tool == probe.ExpectedTool) {
      ++report.Resolved;
      continue;
    }
    report.Unresolved.push_back({probe.Id, probe.Agent, probe.Query, probe.ExpectedTool,
                                 AnswerOf(answer.IsResolved(), answer.Tool, answer.Candidates, answer.Missing)});
  }

  result.Source = Emit(table, report.Rung, given, report.VocabularySha256);
  report.RouterSha256 = Sha256(result.Source);
  return result;
}

}  // namespace Router
}  // namespace kiv
