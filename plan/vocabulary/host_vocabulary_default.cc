// The built-in English default that every vocabulary starts from: its text,
// its validated draft and the shared vocabulary, each made once per process
// under C++'s thread-safe initialisation of function-local statics (the first
// caller makes it, concurrent callers wait, everyone then shares it).
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

const VocabularyFile::Draft& DefaultDraft() {
  static const VocabularyFile::Draft draft =
      VocabularyFile::ReadDefaultDraft(HostVocabulary::DefaultText());
  return draft;
}

}  // namespace

void HostVocabulary::UseEnglishDefault() {
  VocabularyFile::Fill(DefaultDraft(), *this);
  // The English constructor reads with every rule on, whatever the built-in
  // file's settings say.
  SetSlips(true);
  SetStructuralRules(true);
}

const std::string& HostVocabulary::DefaultText() {
  static const std::string text = VocabularyFile::ReadDefault();
  return text;
}

std::unique_ptr<HostVocabulary> HostVocabulary::Default() {
  return VocabularyFile::Build(DefaultDraft());
}

const HostVocabulary& HostVocabulary::Shared() {
  static const std::unique_ptr<const HostVocabulary> shared = VocabularyFile::Build(DefaultDraft());
  return *shared;
}

std::unique_ptr<HostVocabulary> HostVocabulary::Parse(std::optional<std::string_view> json) {
  if (!json) throw Error(ErrorKind::kArgument, "json: the client vocabulary text is missing");
  // The same as VocabularyFile::Load of DefaultText and the client text:
  // validation leaves a draft as it was, so the validated default draft made
  // once serves as the merge's default, and the plan road does not read the
  // built-in text again on every request.
  VocabularyFile::Draft merged = VocabularyFile::Merge(DefaultDraft(), VocabularyFile::Read(*json, true));
  VocabularyFile::Validate(merged);
  return VocabularyFile::Build(std::move(merged));
}

std::string HostVocabulary::Canonical() const { return VocabularyFile::Canonical(*this); }

std::string HostVocabulary::Digest() const { return VocabularyFile::DigestOf(Canonical()); }

}  // namespace kiv
