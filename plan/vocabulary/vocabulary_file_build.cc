// Building a HostVocabulary from a validated draft, through its setters so
// that every assignment counts an edit, and the whole road from text to
// vocabulary.
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

using Draft = VocabularyFile::Draft;

VocabularyIdiom Idiom(const Draft& draft, std::string_view name) {
  std::string prefix = "idioms." + std::string(name) + ".";
  VocabularyIdiom idiom;
  idiom.SetVerbs(VocabularyFile::L(draft, prefix + "verbs"));
  idiom.SetNouns(VocabularyFile::L(draft, prefix + "nouns"));
  idiom.SetWords(VocabularyFile::L(draft, prefix + "words"));
  idiom.SetPhrases(VocabularyFile::L(draft, prefix + "phrases"));
  idiom.SetAdjectives(VocabularyFile::L(draft, prefix + "adjectives"));
  idiom.SetFillers(VocabularyFile::L(draft, prefix + "fillers"));
  return idiom;
}

VocabularyIdioms Idioms(const Draft& draft) {
  VocabularyIdioms idioms;
  idioms.SetWhatHappened(Idiom(draft, "what_happened"));
  idioms.SetSummarise(Idiom(draft, "summarise"));
  idioms.SetHowDoing(Idiom(draft, "how_doing"));
  idioms.SetMarkAs(Idiom(draft, "mark_as"));
  idioms.SetGoAhead(Idiom(draft, "go_ahead"));
  idioms.SetIsRight(Idiom(draft, "is_right"));
  idioms.SetRelation(Idiom(draft, "relation"));
  idioms.SetContainer(Idiom(draft, "container"));
  return idioms;
}

VocabularyParameterKinds ParameterKinds(const Draft& draft) {
  auto l = [&draft](std::string_view name) {
    return VocabularyFile::L(draft, "parameter_kinds." + std::string(name));
  };
  VocabularyParameterKinds kinds;
  kinds.SetIdentity(l("identity"));
  kinds.SetBareIdentity(l("bare_identity"));
  kinds.SetLabel(l("label"));
  kinds.SetNameLike(l("name_like"));
  kinds.SetName(l("name"));
  kinds.SetScope(l("scope"));
  kinds.SetType(l("type"));
  kinds.SetCurrency(l("currency"));
  kinds.SetNamedThings(l("named_things"));
  return kinds;
}

VocabularyDates Dates(const Draft& draft) {
  auto l = [&draft](std::string_view name) {
    return VocabularyFile::L(draft, "dates." + std::string(name));
  };
  VocabularyDates dates;
  dates.SetMonths(l("months"));
  dates.SetUnits(l("units"));
  dates.SetRelative(l("relative"));
  dates.SetPeriods(l("periods"));
  dates.SetDateSegments(l("segments.date"));
  dates.SetFromSegments(l("segments.from"));
  dates.SetToSegments(l("segments.to"));
  dates.SetAsSegments(l("segments.as"));
  return dates;
}

VocabularySequences Sequences(const Draft& draft) {
  VocabularySequences sequences;
  sequences.SetSequencers(VocabularyFile::L(draft, "sequences.sequencers"));
  sequences.SetBetween(VocabularyFile::L(draft, "sequences.between"));
  return sequences;
}

VocabularyHarness Harness(const Draft& draft) {
  auto l = [&draft](std::string_view name) {
    return VocabularyFile::L(draft, "harness." + std::string(name));
  };
  VocabularyGrid grid;
  grid.SetFrames(l("grid.frames"));
  grid.SetTails(l("grid.tails"));
  grid.SetTitleFrames(l("grid.title_frames"));
  grid.SetLightVerbs(l("grid.light_verbs"));
  grid.SetReportFrames(l("grid.report_frames"));
  VocabularyHarness harness;
  harness.SetYes(l("yes"));
  harness.SetNo(l("no"));
  harness.SetCourtesy(l("courtesy"));
  harness.SetCancelling(l("cancelling"));
  harness.SetClosing(l("closing"));
  harness.SetHesitating(l("hesitating"));
  harness.SetChoosing(l("choosing"));
  harness.SetGrid(std::move(grid));
  return harness;
}

}  // namespace

std::vector<std::string> VocabularyFile::L(const Draft& draft, std::string_view path) {
  auto found = draft.Lists.find(path);
  return found == draft.Lists.end() ? std::vector<std::string>() : found->second;
}

void VocabularyFile::Fill(const Draft& draft, HostVocabulary& target) {
  target.SetSlips(draft.Slips.value_or(false));
  target.SetStructuralRules(draft.Structural.value_or(false));

  std::vector<VocabularySense> senses;
  for (const auto& [name, group] : draft.Senses) {
    VocabularySense& sense = senses.emplace_back();
    sense.SetName(name);
    sense.SetReads(group.Reads);
    sense.SetPlain(group.Plain.value_or(false));
    sense.SetVerbs(group.Verbs);
  }
  target.SetSenses(std::move(senses));

  std::vector<VocabularyGroup> kin;
  for (const auto& [name, words] : draft.Kin) {
    VocabularyGroup& group = kin.emplace_back();
    group.SetName(name);
    group.SetWords(words);
  }
  target.SetKin(std::move(kin));

  std::vector<VocabularyPhrasal> phrasal;
  for (const Draft::PhrasalRow& row : draft.Phrasal) {
    VocabularyPhrasal& verb = phrasal.emplace_back();
    verb.SetVerb(row.Verb);
    verb.SetParticle(row.Particle);
    verb.SetReadsAs(row.ReadsAs);
  }
  target.SetPhrasal(std::move(phrasal));

  std::vector<VocabularyIrregular> irregular;
  for (const auto& [form, base] : draft.Irregular) {
    VocabularyIrregular& pair = irregular.emplace_back();
    pair.SetForm(form);
    pair.SetBase(base);
  }
  target.SetIrregular(std::move(irregular));

  std::vector<VocabularyQuestion> questions;
  for (const Draft::QuestionRow& row : draft.Questions) {
    VocabularyQuestion& question = questions.emplace_back();
    question.SetPhrase(row.Phrase);
    question.SetCanonical(row.Canonical);
  }
  target.SetQuestionForms(std::move(questions));

  target.SetReadingVerb(draft.ReadingVerb.value_or(""));

  target.SetWanting(L(draft, "wanting"));
  target.SetDemanding(L(draft, "demanding"));
  target.SetOpeners(L(draft, "openers"));
  target.SetLight(L(draft, "light"));
  target.SetGeneric(L(draft, "generic"));
  target.SetAttributes(L(draft, "attributes"));
  target.SetGetting(L(draft, "getting"));
  target.SetEnumerating(L(draft, "enumerating"));
  target.SetNaming(L(draft, "naming"));
  target.SetContaining(L(draft, "containing"));
  target.SetFiles(L(draft, "files"));
  target.SetIdioms(Idioms(draft));
  target.SetParameterKinds(ParameterKinds(draft));
  target.SetDates(Dates(draft));
  target.SetCurrencyUnits(L(draft, "currency_units"));
  target.SetFraming(L(draft, "framing"));
  target.SetCalculations(L(draft, "calculations"));
  target.SetComparisons(L(draft, "comparisons"));
  target.SetDrawing(L(draft, "drawing"));
  target.SetEgress(L(draft, "egress"));
  target.SetDestinations(L(draft, "destinations"));
  target.SetSequences(Sequences(draft));
  target.SetHarness(Harness(draft));

  target.SetTerms(draft.Terms);
  target.SetPhrases(draft.Phrases);
}

std::unique_ptr<HostVocabulary> VocabularyFile::Build(const Draft& draft) {
  auto vocabulary = std::make_unique<HostVocabulary>(false);
  Fill(draft, *vocabulary);
  vocabulary->SetWarnings(draft.Warnings);
  return vocabulary;
}

std::unique_ptr<HostVocabulary> VocabularyFile::Load(
    std::string_view default_json, const std::optional<std::string_view>& client_json) {
  Draft draft = Read(default_json, false);
  if (client_json) {
    std::vector<Count> counts;
    draft = Merge(draft, Read(*client_json, true), counts);
  }
  Validate(draft);
  return Build(draft);
}

}  // namespace kiv
