// Building a lexicon from WN-LMF lines.
//
// One pass over the lines keeps a little state (the current lemma, its part
// of speech and the current sense) and records senses, their synsets, the
// derivation pairs between senses and the verbs' written forms; the maps are
// made when the input ends. Cheap substring tests pick the one pattern a
// line can match, so most lines cost one search or two.
#include <re2/re2.h>

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plan/support/errors.h"
#include "plan/vocabulary/lexicon_builder.h"
#include "plan/vocabulary/wn_lmf_lines.h"

namespace kiv {
namespace {

struct Patterns {
  RE2 lemma{R"re(<Lemma writtenForm="([^"]*)" partOfSpeech="([^"]*)")re"};
  RE2 relation{R"re(<SenseRelation relType="([^"]+)" target="([^"]+)")re"};
  RE2 sense_id{R"re( id="([^"]+)")re"};
  RE2 sense_synset{R"re( synset="([^"]+)")re"};
  RE2 form_written{R"re( writtenForm="([^"]*)")re"};
};

const Patterns& LinePatterns() {
  static const Patterns patterns;
  return patterns;
}

// The literal text with which each pattern begins: a line without it cannot
// match, so the pattern is not run.
constexpr std::string_view kLemmaOpening = "<Lemma writtenForm=\"";
constexpr std::string_view kRelationOpening = "<SenseRelation relType=\"";

bool Contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

std::string_view View(const re2::StringPiece& piece) { return {piece.data(), piece.size()}; }

// Sets ordered by code point, which for UTF-8 is byte order.
using Words = std::set<std::string>;
using WordSets = std::map<std::string, Words>;

struct RecordedSense {
  std::string lemma;
  std::string part;
  std::string synset;
};

// One pass over the lines: the current lemma, part of speech and sense, and
// what has been recorded so far.
class WordNetReading {
 public:
  void Line(std::string_view line) {
    const Patterns& patterns = LinePatterns();
    re2::StringPiece first;
    re2::StringPiece second;
    if (Contains(line, "<LexicalEntry")) {
      lemma_.clear();
      part_.clear();
      sense_.clear();
    } else if (Contains(line, kLemmaOpening) &&
               RE2::PartialMatch(line, patterns.lemma, &first, &second)) {
      lemma_ = LexiconBuilder::Lower(LexiconBuilder::Unescape(View(first)));
      part_ = View(second);
      entry_read_ = true;
    } else if (Contains(line, "<Form ")) {
      if (part_ == "v" && !lemma_.empty() &&
          RE2::PartialMatch(line, patterns.form_written, &first)) {
        std::string form = LexiconBuilder::Lower(LexiconBuilder::Unescape(View(first)));
        if (form != lemma_) forms_[std::move(form)].insert(lemma_);
      }
    } else if (Contains(line, "<Sense ")) {
      if (RE2::PartialMatch(line, patterns.sense_id, &first) &&
          RE2::PartialMatch(line, patterns.sense_synset, &second)) {
        sense_ = View(first);
        if ((part_ == "v" || part_ == "n") && !lemma_.empty())
          senses_.insert_or_assign(sense_, RecordedSense{lemma_, part_, std::string(View(second))});
      }
    } else if (Contains(line, kRelationOpening) &&
               RE2::PartialMatch(line, patterns.relation, &first, &second)) {
      if (View(first) == "derivation" && !sense_.empty())
        derivations_.emplace_back(sense_, std::string(View(second)));
    }
  }

  bool EntryRead() const { return entry_read_; }

  std::unique_ptr<Lexicon> Finish() {
    WordSets derivation;
    for (const auto& [from, to] : derivations_) {
      const auto a = senses_.find(from);
      const auto b = senses_.find(to);
      if (a == senses_.end() || b == senses_.end() || a->second.lemma == b->second.lemma) continue;
      derivation[a->second.lemma].insert(b->second.lemma);
      derivation[b->second.lemma].insert(a->second.lemma);
    }
    auto [verb_synsets, synset_verbs] = Membership("v");
    auto [noun_synsets, synset_nouns] = Membership("n");
    auto lexicon = std::make_unique<Lexicon>();
    lexicon->SetDerivation(Sorted(std::move(derivation)));
    lexicon->SetVerbSynsets(Sorted(std::move(verb_synsets)));
    lexicon->SetSynsetVerbs(Sorted(std::move(synset_verbs)));
    lexicon->SetNounSynsets(Sorted(std::move(noun_synsets)));
    lexicon->SetSynsetNouns(Sorted(std::move(synset_nouns)));
    lexicon->SetVerbForms(Sorted(std::move(forms_)));
    return lexicon;
  }

 private:
  // Lemma to synsets and synset to lemmas for one part of speech, without
  // the synsets that hold a single lemma (they relate nothing).
  std::pair<WordSets, WordSets> Membership(std::string_view part) const {
    WordSets lemma_synsets;
    WordSets synset_lemmas;
    for (const auto& [id, sense] : senses_) {
      if (sense.part != part) continue;
      lemma_synsets[sense.lemma].insert(sense.synset);
      synset_lemmas[sense.synset].insert(sense.lemma);
    }
    for (auto synset = synset_lemmas.begin(); synset != synset_lemmas.end();) {
      if (synset->second.size() >= 2) {
        ++synset;
        continue;
      }
      for (const std::string& lemma : synset->second) {
        const auto held = lemma_synsets.find(lemma);
        held->second.erase(synset->first);
        if (held->second.empty()) lemma_synsets.erase(held);
      }
      synset = synset_lemmas.erase(synset);
    }
    return {std::move(lemma_synsets), std::move(synset_lemmas)};
  }

  // Each set as a list in code-point order.
  static Lexicon::WordMap Sorted(WordSets sets) {
    Lexicon::WordMap map;
    for (auto& [key, words] : sets) {
      std::vector<std::string> list;
      list.reserve(words.size());
      while (!words.empty()) list.push_back(std::move(words.extract(words.begin()).value()));
      map.emplace_hint(map.end(), key, std::move(list));
    }
    return map;
  }

  std::string lemma_;
  std::string part_;
  std::string sense_;
  bool entry_read_ = false;
  std::unordered_map<std::string, RecordedSense> senses_;
  std::vector<std::pair<std::string, std::string>> derivations_;
  WordSets forms_;
};

// Lines read between two progress steps: a file position read every few
// hundred kilobytes of WordNet's lines.
constexpr std::size_t kLinesAStep = 4096;

std::unique_ptr<Lexicon> BuildFrom(ByteSource& bytes, const std::string& name, const ProgressFunction& told) {
  WnLmfLines lines(bytes, name, LexiconBuilder::kMaxLineBytes);
  WordNetReading reading;
  ProgressMeter progress(told);
  progress.Begin("reading WordNet (bytes)", bytes.FileSize());
  std::string_view line;
  while (lines.Next(line)) {
    reading.Line(line);
    if (progress.On() && lines.LineNumber() % kLinesAStep == 0) progress.Reach(bytes.FileBytesRead());
  }
  progress.End();
  if (!reading.EntryRead()) {
    throw Error(ErrorKind::kFormat,
                name + ": no WN-LMF lexical entry was read. The builder reads the layout that "
                       "WordNet's release writes, one element per line (<LexicalEntry>, <Lemma>, "
                       "<Form>, <Sense> and <SenseRelation> each on a line of its own); a document "
                       "laid out otherwise, or one that is not WN-LMF, would give an empty lexicon");
  }
  progress.Begin("making the lexicon", 1);
  std::unique_ptr<Lexicon> lexicon = reading.Finish();
  progress.End();
  return lexicon;
}

}  // namespace

std::unique_ptr<Lexicon> LexiconBuilder::Build(const std::string& path, const ProgressFunction& progress) {
  if (path.empty()) throw Error(ErrorKind::kArgument, "path: a WN-LMF document is required");
  std::unique_ptr<ByteSource> bytes = OpenWordNetFile(path);
  return BuildFrom(*bytes, "'" + path + "'", progress);
}

std::unique_ptr<Lexicon> LexiconBuilder::Build(std::istream* source, std::string_view name) {
  if (source == nullptr) throw Error(ErrorKind::kArgument, "source: a WN-LMF reader is required");
  std::unique_ptr<ByteSource> bytes = StreamBytes(*source, std::string(name));
  return BuildFrom(*bytes, std::string(name), {});
}

}  // namespace kiv
