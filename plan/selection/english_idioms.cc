// English turns of phrase rewritten into the verb-and-object shape the term
// table matches: possessives, correctness questions, passive obligations,
// "mark ... as", relation questions, and the kin words of a token.
#include <algorithm>
#include <string>
#include <vector>

#include "plan/selection/normaliser.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/stemmer.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::Selector {
namespace {

using Tokens = std::vector<std::string>;

// True for a token longer than one UTF-16 unit that ends in "ed".
bool EndsInEd(std::string_view token) { return Utf16Length(token) > 1 && token.ends_with("ed"); }

// The action a participle's forms name: one of the forms itself, else the
// first action sharing a form with them; empty for none.
std::string ActionOfForms(const Reader& reader, const std::vector<std::string>& forms, const OrdinalSet& actions) {
  // An exact form among the actions wins first. Otherwise the first action in set order sharing a
  // form with the participle is taken.
  for (const std::string& form : forms) {
    if (actions.contains(form)) return form;
  }
  for (const std::string& action : actions) {
    if (reading::ShareForm(reader.Forms(action), forms)) return action;
  }
  return {};
}

}  // namespace

std::string Reader::KinWritten(std::string_view token, std::string_view target) {
  // A token that is its own singular keeps the target as written; otherwise the target is made
  // plural. So "files" gives the plural of the target.
  return WordForms::Singular(token) == token ? std::string(target) : WordForms::Plural(target);
}

bool Reader::Says(const std::vector<std::string>& tokens, std::span<const std::string> nouns) const {
  if (nouns.empty()) return false;
  // Only the first noun's forms are tested; any token naming one of them is enough.
  const std::vector<std::string> noun_forms = Forms(nouns.front());
  return std::any_of(tokens.begin(), tokens.end(),
                     [&](const std::string& token) { return reading::NamesTerm(*this, token, noun_forms); });
}

OrdinalSet Reader::KinTargets(std::string_view token, const OrdinalSet& declared) const {
  OrdinalSet targets;
  // The groups holding a word of a form the token has.
  std::vector<int> groups;
  for (const std::string& form : Forms(token))
    if (const auto found = kin_places_.find(form); found != kin_places_.end())
      for (const KinPlace& place : found->second) groups.push_back(place.group);
  std::sort(groups.begin(), groups.end());
  // Sorted and deduplicated so the binary_search below can test group membership.
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  // Their words that name a declared term: each word asked, or each term
  // looked up among the kin words' forms, whichever is fewer.
  std::size_t words = 0;
  for (const int g : groups) words += Kin[static_cast<std::size_t>(g)].size();
  // Takes the cheaper path: each declared term is looked up when there are fewer terms than kin
  // words in the groups, otherwise each kin word is tested against the declared terms.
  if (declared.size() < words) {
    for (const std::string& term : declared) {
      const auto found = kin_places_.find(term);
      if (found == kin_places_.end()) continue;
      for (const KinPlace& place : found->second)
        if (std::binary_search(groups.begin(), groups.end(), place.group))
          targets.insert(Kin[static_cast<std::size_t>(place.group)][static_cast<std::size_t>(place.word)]);
    }
  } else {
    for (const int g : groups) {
      for (const std::string& word : Kin[static_cast<std::size_t>(g)]) {
        if (reading::NamesTerm(*this, word, declared)) targets.insert(word);
      }
    }
  }
  // Several targets with one stem collapse to the shortest in UTF-16 units; on a tie the first in
  // set order is kept.
  if (targets.size() > 1) {
    const std::string stem = Stemmer::Stem(*targets.begin());
    const bool one_stem = std::all_of(targets.begin(), targets.end(),
                                      [&](const std::string& word) { return Stemmer::Stem(word) == stem; });
    if (one_stem) {
      const auto shortest = std::min_element(targets.begin(), targets.end(), [](const auto& a, const auto& b) {
        return Utf16Length(a) < Utf16Length(b);
      });
      return OrdinalSet{*shortest};
    }
  }
  return targets;
}

void Reader::Possessed(std::vector<std::string>& tokens, std::vector<std::string>& applied) const {
  const auto plain = [this](const std::string& token) { return !IsClosedClass(token) && !IsMarked(token); };
  for (std::size_t i = 1; i + 2 < tokens.size(); ++i) {
    // Needs "and", a back-referring word, and a plain word before them. Example: in "show file and
    // its size", if "its" is back-referring, "and its size" is erased.
    if (tokens[i] != "and" || !In(BackReferring, tokens[i + 1]) || !plain(tokens[i - 1])) continue;
    std::size_t end = i + 2;
    while (end < tokens.size() && plain(tokens[end])) ++end;
    // At least one plain word must follow the back-referring word.
    if (end == i + 2) continue;
    const auto from = tokens.begin() + static_cast<long>(i);
    const auto to = tokens.begin() + static_cast<long>(end);
    applied.push_back(Concat({"english:possessed ", Spaced(from, to), " -> "}));
    tokens.erase(from, to);
  }
}

std::vector<std::string> Reader::Passive(const std::vector<std::string>& tokens, const OrdinalSet& actions) const {
  const std::size_t n = tokens.size();
  std::size_t start = 0;
  std::size_t be = 0;
  std::string participle;
  // The frames' words, cut once: the search asks every frame at every word.
  static const std::vector<Tokens> frames = [] {
    std::vector<Tokens> cut;
    for (const std::string_view frame_text : Normaliser::PassiveFrames) cut.push_back(CutAtSpaces(frame_text));
    return cut;
  }();
  for (std::size_t s = 1; s + 1 < n && participle.empty(); ++s) {
    for (const Tokens& frame : frames) {
      const std::size_t after = s + frame.size();
      if (after >= n || !std::equal(frame.begin(), frame.end(), tokens.begin() + static_cast<long>(s)) ||
          tokens[after] != "be") {
        continue;
      }
      if (after + 1 < n) {
        const std::string& next = tokens[after + 1];
        // Only a word ending in "ed" or with an irregular base counts as the participle after
        // "be".
        if (EndsInEd(next) || !IrregularBase(next).empty()) {
          participle = next;
          start = s;
          be = after;
        }
      }
      break;  // the first frame standing here decides
    }
  }
  if (participle.empty()) return {};

  const std::vector<std::string> forms = Forms(participle);
  std::string verb = ActionOfForms(*this, forms, actions);
  // Without a declared action, sense groups are searched in order for a verb sharing a form with
  // the participle.
  for (std::size_t g = 0; verb.empty() && g < Senses.size(); ++g) {
    for (const std::string& sense_verb : Senses[g]) {
      if (reading::ShareForm(Forms(sense_verb), forms)) {
        verb = sense_verb;
        break;
      }
    }
  }
  if (verb.empty()) return {};

  const auto subject_begin = tokens.begin();
  const auto subject_end = tokens.begin() + static_cast<long>(start);
  const bool has_content = std::any_of(subject_begin, subject_end, [this](const std::string& token) {
    return !IsClosedClass(token) || IsMarked(token);
  });
  const bool subordinate = std::any_of(subject_begin, subject_end, [](const std::string& token) {
    return In(Subordinators, token) || In(WhWords, token);
  });
  const bool negative = std::any_of(tokens.begin(), tokens.end(), [](const std::string& token) { return Negative(token); });
  // Refused when nothing but closed-class words precede the frame, when the part before it is
  // subordinate or a question, or when any word is negative.
  if (!has_content || subordinate || negative) return {};
  std::vector<std::string> recast{verb};
  recast.insert(recast.end(), subject_begin, subject_end);
  // The recast is the verb, then the subject, then what follows the participle; the frame, "be"
  // and the participle are dropped.
  recast.insert(recast.end(), tokens.begin() + static_cast<long>(be) + 2, tokens.end());
  return recast;
}

void Reader::Judged(std::vector<std::string>& tokens, const OrdinalSet& actions,
                    std::vector<std::string>& applied) const {
  if (tokens.size() < 3 || (tokens[0] != "is" && tokens[0] != "does" && tokens[0] != "are")) return;
  std::size_t j = 1;
  while (j < tokens.size() && !reading::In(JudgingAdjectives, tokens[j])) ++j;
  // The adjective must come after at least one word following the opening "is", "does" or "are".
  if (j >= tokens.size() || j < 2) return;
  // The first Judging word that is itself a declared action; none means no rewrite.
  const auto verb = std::find_if(Judging.begin(), Judging.end(),
                                 [&](const std::string& word) { return actions.contains(word); });
  if (verb == Judging.end()) return;
  std::vector<std::string> subject;
  for (std::size_t k = 1; k < j; ++k) {
    if (!reading::In(JudgingFillers, tokens[k])) subject.push_back(tokens[k]);
  }
  // The subject without fillers must keep at least one word.
  if (subject.empty()) return;
  applied.push_back(Concat({"english:idiom ", tokens[0], " ... ", tokens[j], " -> ", *verb}));
  std::vector<std::string> judged{*verb};
  judged.insert(judged.end(), subject.begin(), subject.end());
  judged.insert(judged.end(), tokens.begin() + static_cast<long>(j) + 1, tokens.end());
  tokens = std::move(judged);
}

void Reader::Marked(std::vector<std::string>& tokens, const OrdinalSet& actions,
                    std::vector<std::string>& applied) const {
  std::size_t s = 0;
  while (s < tokens.size() && (reading::In(Openers, tokens[s]) || tokens[s] == "please")) ++s;
  for (const Words& phrase : GoAhead) {
    // A go-ahead phrase is dropped only when at least one word follows it.
    if (s + phrase.size() < tokens.size() &&
        std::equal(phrase.begin(), phrase.end(), tokens.begin() + static_cast<long>(s))) {
      applied.push_back(Concat({"english:idiom ", Spaced(phrase), " -> "}));
      tokens.erase(tokens.begin() + static_cast<long>(s), tokens.begin() + static_cast<long>(s + phrase.size()));
      break;
    }
  }
  // Only a marking verb that does not already name a declared action is rewritten.
  if (s >= tokens.size() || !reading::In(MarkingVerbs, tokens[s]) || reading::NamesTerm(*this, tokens[s], actions)) {
    return;
  }
  for (std::size_t p = s + 1; p < tokens.size(); ++p) {
    const std::string& participle = tokens[p];
    if (!EndsInEd(participle) || IsMarked(participle)) continue;
    const std::vector<std::string> forms = Forms(participle);
    const std::string verb = ActionOfForms(*this, forms, actions);
    if (verb.empty()) continue;
    applied.push_back(Concat({"english:idiom mark ... ", participle, " -> ", verb}));
    tokens[s] = verb;
    // The first "ed" word with an action replaces the marking verb, and it is erased together with
    // an "as" right before it.
    const bool as_before = p > s + 1 && tokens[p - 1] == "as";
    tokens.erase(tokens.begin() + static_cast<long>(as_before ? p - 1 : p), tokens.begin() + static_cast<long>(p) + 1);
    return;
  }
}

std::string Reader::Related(std::vector<std::string>& tokens, const OrdinalSet& declared,
                            std::vector<std::string>& applied) const {
  const std::size_t n = tokens.size();
  // Needs more than four tokens opening with "which" or "what".
  if (n <= 4 || (tokens[0] != "which" && tokens[0] != "what")) return {};
  std::size_t a = 1;
  while (a < n && tokens[a] != "do" && tokens[a] != "does" && tokens[a] != "did") ++a;
  // At least one kind word must stand between the opener and "do", "does" or "did".
  if (a >= n || a <= 1) return {};
  std::size_t v = n;
  std::string verb;
  // A one-word relation verb at the end is tried before a two-word one.
  if (reading::In(RelationVerbs, tokens[n - 1])) {
    v = n - 1;
    verb = tokens[n - 1];
  } else if (const std::string two = Concat({tokens[n - 2], " ", tokens[n - 1]}); reading::In(RelationVerbs, two)) {
    v = n - 2;
    verb = two;
  }
  if (verb.empty() || a + 1 >= v) return {};
  const auto kind_begin = tokens.begin() + 1;
  const auto kind_end = tokens.begin() + static_cast<long>(a);
  const auto subject_begin = tokens.begin() + static_cast<long>(a) + 1;
  const auto subject_end = tokens.begin() + static_cast<long>(v);
  const auto names_term = [&](const std::string& token) { return reading::NamesTerm(*this, token, declared); };
  // A personal pronoun opening the subject refuses the rewrite, as does a kind or subject with no
  // word naming a declared term.
  if (In(PersonalPronouns, *subject_begin) || std::none_of(kind_begin, kind_end, names_term) ||
      std::none_of(subject_begin, subject_end, names_term)) {
    return {};
  }
  const auto noun = std::find_if(RelationNouns.begin(), RelationNouns.end(), names_term);
  if (noun != RelationNouns.end()) {
    applied.push_back(Concat({"english:relation ", verb, " -> ", *noun}));
    // With a declared relation noun, the verb is replaced by that noun and nothing is returned.
    tokens.erase(subject_end, tokens.end());
    tokens.push_back(*noun);
    return {};
  }
  const std::string subject = Spaced(subject_begin, subject_end);
  applied.push_back(
      Concat({"english:relation ", verb, " -> ask between ", Spaced(kind_begin, kind_end), " and ", subject}));
  // Otherwise the tokens stay as they were and the subject text is returned to the caller.
  return subject;
}

}  // namespace kiv::Selector
