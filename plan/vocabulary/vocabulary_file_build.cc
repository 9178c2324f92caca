// Building a HostVocabulary from a validated draft, through its setters so
// that every assignment counts an edit, and the whole road from text to
// vocabulary.
#include <type_traits>
#include <utility>

#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

using Draft = VocabularyFile::Draft;

// Every helper below reads a draft kept (const Draft: its values copied)
// or one given up (Draft: its values moved out, each read once).
template <typename D>
std::vector<std::string> Take(D& draft, std::string_view path) {
  // Looks `path` up among the draft's lists; a class with no entry gives an empty list. With a
  // kept draft the list is copied. With a draft given up it is moved out and the map entry is left
  // moved-from, so each path may be taken only once per draft.
  auto found = draft.Lists.find(path);
  if (found == draft.Lists.end()) return {};
  // D is deduced as const Draft when the caller holds a const draft, and that alone chooses
  // copying over moving.
  if constexpr (std::is_const_v<D>) {
    return found->second;
  } else {
    return std::move(found->second);
  }
}

// A value of the draft, copied or moved as Take.
template <typename D, typename T>
decltype(auto) Pass(T& value) {
  // decltype(auto) keeps the reference type. A kept draft yields a const lvalue reference, so the
  // setter copies. A draft given up yields an rvalue, so the setter can take the storage.
  if constexpr (std::is_const_v<D>) {
    return static_cast<const T&>(value);
  } else {
    return std::move(value);
  }
}

// Builds one idiom from the six lists under "idioms.<name>.". For example, "is_right" reads
// "idioms.is_right.verbs" through "idioms.is_right.fillers". Any of the six the draft does not
// hold becomes an empty list.
template <typename D>
VocabularyIdiom Idiom(D& draft, std::string_view name) {
  std::string prefix = "idioms." + std::string(name) + ".";
  VocabularyIdiom idiom;
  idiom.SetVerbs(Take(draft, prefix + "verbs"));
  idiom.SetNouns(Take(draft, prefix + "nouns"));
  idiom.SetWords(Take(draft, prefix + "words"));
  idiom.SetPhrases(Take(draft, prefix + "phrases"));
  idiom.SetAdjectives(Take(draft, prefix + "adjectives"));
  idiom.SetFillers(Take(draft, prefix + "fillers"));
  return idiom;
}

// Fills the eight idioms in turn; each Idiom call takes only the paths under its own name, so no
// path is taken twice.
template <typename D>
VocabularyIdioms Idioms(D& draft) {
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

template <typename D>
VocabularyParameterKinds ParameterKinds(D& draft) {
  // Takes one list under "parameter_kinds."; the name "name_like", for example, reads
  // "parameter_kinds.name_like".
  auto l = [&draft](std::string_view name) {
    return Take(draft, "parameter_kinds." + std::string(name));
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

template <typename D>
VocabularyDates Dates(D& draft) {
  // The segment lists sit one level deeper, so their names carry a dot of their own:
  // "segments.date" becomes "dates.segments.date".
  auto l = [&draft](std::string_view name) {
    return Take(draft, "dates." + std::string(name));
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

template <typename D>
VocabularySequences Sequences(D& draft) {
  VocabularySequences sequences;
  sequences.SetSequencers(Take(draft, "sequences.sequencers"));
  sequences.SetBetween(Take(draft, "sequences.between"));
  return sequences;
}

template <typename D>
VocabularyHarness Harness(D& draft) {
  auto l = [&draft](std::string_view name) {
    return Take(draft, "harness." + std::string(name));
  };
  // The grid's five lists are taken under "harness.grid." first. The finished grid is then moved
  // into the harness as one value.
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

// Unlike Take, this always copies and never touches the draft; a path with no entry gives an empty
// list.
std::vector<std::string> VocabularyFile::L(const Draft& draft, std::string_view path) {
  auto found = draft.Lists.find(path);
  return found == draft.Lists.end() ? std::vector<std::string>() : found->second;
}

namespace {

// Fills every part of `target` from the draft, each through its setter. The order of the vectors
// of pairs is kept as read. Each list path is taken exactly once, which a moved-from draft
// requires.
template <typename D>
void FillFrom(D& draft, HostVocabulary& target) {
  // A setting the draft leaves absent is set to false.
  target.SetSlips(draft.Slips.value_or(false));
  target.SetStructuralRules(draft.Structural.value_or(false));

  std::vector<VocabularySense> senses;
  // With a kept draft, this binding is const, so Pass copies the verbs; otherwise they are moved.
  for (auto& [name, group] : draft.Senses) {
    VocabularySense& sense = senses.emplace_back();
    sense.SetName(name);
    sense.SetReads(group.Reads);
    // An absent plain flag is set as false; reads has no absent state in the draft.
    sense.SetPlain(group.Plain.value_or(false));
    sense.SetVerbs(Pass<D>(group.Verbs));
  }
  target.SetSenses(std::move(senses));

  std::vector<VocabularyGroup> kin;
  for (auto& [name, words] : draft.Kin) {
    VocabularyGroup& group = kin.emplace_back();
    group.SetName(name);
    group.SetWords(Pass<D>(words));
  }
  target.SetKin(std::move(kin));

  std::vector<VocabularyPhrasal> phrasal;
  // These rows are bound const and copied field by field, even when the draft is given up.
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

  // An absent reading verb is set as an empty text.
  target.SetReadingVerb(draft.ReadingVerb.value_or(""));

  // Top-level classes are taken by their bare path; a class the draft lacks becomes an empty list.
  target.SetWanting(Take(draft, "wanting"));
  target.SetDemanding(Take(draft, "demanding"));
  target.SetOpeners(Take(draft, "openers"));
  target.SetLight(Take(draft, "light"));
  target.SetGeneric(Take(draft, "generic"));
  target.SetAttributes(Take(draft, "attributes"));
  target.SetGetting(Take(draft, "getting"));
  target.SetEnumerating(Take(draft, "enumerating"));
  target.SetNaming(Take(draft, "naming"));
  target.SetContaining(Take(draft, "containing"));
  target.SetFiles(Take(draft, "files"));
  target.SetIdioms(Idioms(draft));
  target.SetParameterKinds(ParameterKinds(draft));
  target.SetDates(Dates(draft));
  target.SetCurrencyUnits(Take(draft, "currency_units"));
  target.SetFraming(Take(draft, "framing"));
  target.SetCalculations(Take(draft, "calculations"));
  target.SetComparisons(Take(draft, "comparisons"));
  target.SetDrawing(Take(draft, "drawing"));
  target.SetEgress(Take(draft, "egress"));
  target.SetDestinations(Take(draft, "destinations"));
  target.SetSequences(Sequences(draft));
  target.SetHarness(Harness(draft));

  // Term and phrase rows go in whole, copied or moved by the draft's constness.
  target.SetTerms(Pass<D>(draft.Terms));
  target.SetPhrases(Pass<D>(draft.Phrases));
}

}  // namespace

// Binds the const form of FillFrom, so the draft is only copied from. Warnings are not part of the
// fill.
void VocabularyFile::Fill(const Draft& draft, HostVocabulary& target) { FillFrom(draft, target); }

// Warnings are set here, after Fill, because Fill does not carry them.
std::unique_ptr<HostVocabulary> VocabularyFile::Build(const Draft& draft) {
  auto vocabulary = std::make_unique<HostVocabulary>(false);
  Fill(draft, *vocabulary);
  vocabulary->SetWarnings(draft.Warnings);
  return vocabulary;
}

// FillFrom sees a non-const Draft here, so every list and row vector is moved out. The warnings
// are moved last, which leaves the draft unspecified.
std::unique_ptr<HostVocabulary> VocabularyFile::Build(Draft&& draft) {
  auto vocabulary = std::make_unique<HostVocabulary>(false);
  FillFrom(draft, *vocabulary);
  vocabulary->SetWarnings(std::move(draft.Warnings));
  return vocabulary;
}

// Any Read, Merge or Validate fault throws before a vocabulary exists. The merge tallies are
// gathered and then dropped.
std::unique_ptr<HostVocabulary> VocabularyFile::Load(
    std::string_view default_json, const std::optional<std::string_view>& client_json) {
  Draft draft = Read(default_json, false);
  if (client_json) {
    std::vector<Count> counts;
    draft = Merge(draft, Read(*client_json, true), counts);
  }
  // Checks the merged draft, or the default alone when no client text is given.
  Validate(draft);
  // `draft` is an lvalue here, so the copying Build overload is chosen.
  return Build(draft);
}

}  // namespace kiv
