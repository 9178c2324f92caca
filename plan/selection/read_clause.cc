// Reading one request clause: the action and object words it speaks, the
// evidence of its axes, the turn-wide flags it sets, and the rows it admits
// as candidates in two passes (an exact verb keeps out the rows that reach
// the clause only through a sense group).
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>

#include "plan/selection/forms_memo.h"
#include "plan/selection/read_state.h"
#include "plan/selection/spoken_forms.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"
#include "plan/support/word_hash.h"

namespace kiv::reading {

namespace {

using Reader = Selector::Reader;

bool Meets(const std::vector<std::string>& terms, const OrdinalSet& words) {
  return std::any_of(terms.begin(), terms.end(), [&](const std::string& term) { return words.contains(term); });
}

// Past this many rows, the second and later clauses of a reading visit only
// the rows their words or senses reach.
constexpr std::size_t kReachedRowsFrom = 64;

reading::RowsReached RowsReachedOf(const Reader& reader, const Reader::Rows& rows) {
  reading::RowsReached reached;
  for (int at = 0; at < static_cast<int>(rows.size()); ++at) {
    const ToolTerms& row = *rows[static_cast<std::size_t>(at)];
    // A row is filed once per term and group however often it lists them.
    const auto file = [at](std::vector<int>& into) {
      if (into.empty() || into.back() != at) into.push_back(at);
    };
    for (const std::string& term : row.Does) file(reached.byAction[term]);
    for (const std::string& term : row.To) file(reached.byObject[term]);
    const std::set<int> groups = reader.DeclaredSenses(row);
    bool reads = !groups.empty();
    for (const int group : groups) {
      file(reached.bySense[group]);
      reads = reads && group >= 0 && group < static_cast<int>(reader.Reads.size()) &&
              reader.Reads[static_cast<std::size_t>(group)];
    }
    if (reads) reached.reading.push_back(at);
  }
  return reached;
}

// Adds the forms that are object terms.
void AddObjectForms(const std::vector<std::string>& forms, const OrdinalSet& objects, OrdinalSet& into) {
  for (const std::string& form : forms) {
    if (objects.contains(form)) into.insert(form);
  }
}

// Adds the forms of `word` that are object terms.
void AddObjectForms(const Reader& reader, std::string_view word, const OrdinalSet& objects, OrdinalSet& into) {
  AddObjectForms(FormsMemo::For(reader)->Of(word), objects, into);
}

// NamesTerm of a token already looked up in the memo.
template <typename Set>
bool Names(FormsMemo& memo, FormsMemo::Entry& entry, const Set& terms) {
  if constexpr (std::is_same_v<Set, OrdinalSet>) {
    return memo.Names(entry, terms);
  } else {
    return ShareForm(memo.Of(entry), terms);
  }
}

bool Valued(std::string_view token) {
  return Reader::IsReference(token) || Reader::IsDate(token) || Reader::IsSpan(token);
}

// The answer's word lists from the clause that reached the most axes.
void Witness(ReadState& state, const Selector::Clause& clause, const std::vector<FormsMemo::Entry*>& entries,
             const OrdinalSet& actions, const OrdinalSet& objects, int verbAt) {
  const int axes = (actions.empty() ? 0 : 1) + (objects.empty() ? 0 : 1);
  if (axes == 0 || axes < state.axesReached) return;
  const std::string name = axes == 2 ? "both" : !actions.empty() ? "action" : "object";
  if (axes == state.axesReached) {
    state.reachedAxes.insert(name);
    return;
  }
  state.axesReached = axes;
  state.reachedAxes = {name};
  state.reachedActions = actions;
  state.reachedObjects = objects;

  const Reader& reader = state.reader;
  FormsMemo& memo = *FormsMemo::For(reader);
  Selection& answer = state.answer;
  answer.ActionWords.clear();
  answer.ObjectWords.clear();
  answer.MatchedWords.clear();
  answer.OtherWords.clear();
  // Where a token goes depends on its text alone, so a token met again adds
  // nothing: each distinct token is placed once, and the lists, which hold
  // it nowhere yet, take it unchecked.
  const std::uint32_t mark = memo.NewMark();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FormsMemo::Entry& entry = *entries[i];
    if (entry.mark == mark) continue;
    entry.mark = mark;
    const std::string& token = clause.Tokens[i];
    const bool action = memo.Names(entry, actions);
    const bool object = memo.Names(entry, objects);
    if (action) answer.ActionWords.push_back(token);
    if (object) answer.ObjectWords.push_back(token);
    if (action || object) {
      answer.MatchedWords.push_back(token);
    } else if (Utf16Length(token) > 1 && !memo.ClosedClass(entry) && !Valued(token) && !In(reader.Openers, token)) {
      answer.OtherWords.push_back(token);
    }
  }
  const auto n = static_cast<int>(clause.Tokens.size());
  answer.VerbWord = verbAt >= 0 && verbAt < n ? clause.Tokens[static_cast<std::size_t>(verbAt)] : std::string();
  if (!answer.VerbWord.empty() && NamesTerm(reader, answer.VerbWord, actions)) answer.VerbWord.clear();
}

}  // namespace

void ReadClause(ReadState& state, const Selector::Clause& clause) {
  const Reader& reader = state.reader;
  FormsMemo& memo = *FormsMemo::For(reader);
  const std::vector<std::string>& tokens = clause.Tokens;
  const int n = static_cast<int>(tokens.size());
  const OrdinalSet& actionTerms = state.actionTerms();
  const OrdinalSet& objectTerms = state.objectTerms();
  auto token = [&](int at) { return At(tokens, at); };
  // Each token looked up in the memo once; the tests below read its entry.
  const std::vector<FormsMemo::Entry*> entries = memo.EntriesOf(tokens);
  auto entry = [&](int at) -> FormsMemo::Entry& { return *entries[static_cast<std::size_t>(at)]; };
  auto closedAt = [&](int at) { return memo.ClosedClass(entry(at)); };
  // A verb the reader put before the turn is the verb only, while the turn
  // names an object of its own; alone it reads as the verb's words would
  // typed.
  int put = std::min(state.putVerb, n);
  const auto namedFrom = [&](int from) {
    for (int i = from; i < n; ++i) {
      if (!closedAt(i) && memo.Names(entry(i), objectTerms)) return true;
    }
    return false;
  };
  if (put > 0 && !namedFrom(put)) put = 0;
  auto objectAt = [&](int at) { return at >= put && memo.Names(entry(at), objectTerms); };

  int firstObject = n;
  for (int i = 0; i < n; ++i) {
    if (!closedAt(i) && objectAt(i)) {
      firstObject = i;
      break;
    }
  }
  const int container = reader.ContainerAt(tokens);
  const bool named = firstObject < n && reader.Named(tokens, firstObject, objectTerms);

  // Whether some row declares a form as its object outright: asked once per
  // attribute form of the clause, not at every place the form stands.
  std::unordered_map<std::string_view, bool, WordHash, std::equal_to<>> declared;
  auto declaredByRow = [&](const std::string& form) {
    const auto [at, fresh] = declared.try_emplace(form, false);
    if (fresh) {
      at->second = std::any_of(state.reading.begin(), state.reading.end(),
                               [&](const ToolTerms* row) { return Reader::DeclaresObject(*row, form); });
    }
    return at->second;
  };

  // The spoken action and object words, and the places that spoke objects.
  OrdinalSet spokenActions;
  OrdinalSet spokenObjects;
  std::vector<std::pair<int, std::string_view>> objectForms;  // place and form, views of the memo's forms
  const std::vector<char> determined = Reader::DeterminedEach(tokens, std::min(n, firstObject + 1));
  for (int i = 0; i < n; ++i) {
    const bool counts =
        i <= firstObject && !determined[static_cast<std::size_t>(i)] && (!named || i != firstObject);
    // Most words of a long clause name neither: told by the memo's kept
    // answer, with no walk of their forms.
    const bool object = objectAt(i);
    if (!object && !(counts && memo.Names(entry(i), actionTerms))) continue;
    const bool asked =
        i >= 2 && In(Selector::Auxiliaries, token(i - 2)) && In(Selector::Pronouns, token(i - 1));
    const bool referred = i >= 1 && i + 1 < n && (token(i + 1) == "it" || token(i + 1) == "them");
    const bool participle = Reader::Participle(token(i), objectTerms);
    const bool attribute = Names(memo, entry(i), reader.Attributes);
    for (const std::string& form : memo.Of(entry(i))) {
      if (counts && actionTerms.contains(form)) spokenActions.insert(form);
      // An attribute word speaks an object only where some row declares it one.
      if (object && objectTerms.contains(form) && ((!asked && !referred) || i <= firstObject) && !participle &&
          i < container && (!attribute || declaredByRow(form))) {
        spokenObjects.insert(form);
        objectForms.emplace_back(i, form);
      }
    }
  }

  // Compound words: an object word that ends a run of words; head words:
  // the object words of the clause's head. Each but the word at `skip`.
  const auto compoundWordsBut = [&](int skip) {
    OrdinalSet words;
    for (int i = 0; i < n; ++i) {
      if (i == skip || closedAt(i) || Valued(token(i))) continue;
      if ((i + 1 >= n || closedAt(i + 1) || Valued(token(i + 1))) && objectAt(i)) {
        AddObjectForms(memo.Of(entry(i)), objectTerms, words);
      }
    }
    return words;
  };
  const int head = reader.Head(tokens, &objectTerms, &actionTerms, &state.joiners, put);
  const auto headWordsBut = [&](int skip) {
    OrdinalSet words;
    for (int i = 0; i < head && i < n; ++i) {
      if (i != skip && objectAt(i)) AddObjectForms(memo.Of(entry(i)), objectTerms, words);
    }
    return words;
  };
  const OrdinalSet compoundWords = compoundWordsBut(-1);
  const OrdinalSet headWords = headWordsBut(-1);

  int verbAt = -1;
  bool specific = false;
  const std::set<int> senses = reader.VerbSenses(clause, firstObject, actionTerms, objectTerms, state.lemmas, verbAt,
                                                 specific);

  // A specific verb that no tool knows, applied to an identified thing: the
  // clause is doubted and admits nothing.
  if (specific && verbAt >= 0) {
    bool framed = false;
    for (int i = 0; i < verbAt; ++i) {
      framed = framed || In(Selector::Auxiliaries, token(i)) || token(i) == "to" ||
               In(Selector::RequestFrame, token(i));
    }
    if (!framed && reader.IdentifiedAt(tokens, verbAt + 1, objectTerms)) {
      state.verbal = true;
      if (state.doubtedVerb.empty()) {
        state.doubtedVerb = std::string(token(verbAt));
        const int last = std::min(n - 1, Reader::IsReference(token(verbAt + 2)) ? verbAt + 2 : verbAt + 3);
        std::string thing;
        for (int k = verbAt + 1; k <= last; ++k) {
          if (!thing.empty()) thing += ' ';
          thing += Reader::IsMarked(token(k)) ? reader.Literal(token(k), &state.parsed.Marks)
                                              : Reader::Folded(token(k));
        }
        state.doubtedThing = std::move(thing);
        AddObjectForms(reader, token(verbAt + 1), objectTerms, state.doubtedObjects);
      }
      return;
    }
  }

  bool leadsWithObject = false;
  if (firstObject < n) {
    int lead = 0;
    while (lead < n && (closedAt(lead) || In(reader.Openers, token(lead)))) ++lead;
    bool anyVerbal = false;
    for (int i = 0; i < n && !anyVerbal; ++i) {
      anyVerbal = !Reader::IsMarked(token(i)) && (memo.Verbal(entry(i)) || memo.Names(entry(i), actionTerms));
    }
    leadsWithObject = lead == firstObject && !anyVerbal;
  }

  // The verb's word may be an object word too ("show the ticket" where one
  // tool gets shows). A row read through the verb's sense takes its action
  // at the verb's place, so while the clause speaks an object elsewhere
  // that word is not also the row's object: such a row's object evidence,
  // and the answer's, is read without it. Alone ("show") the word is the
  // object.
  const auto atVerb = [verbAt](const std::pair<int, std::string_view>& spoken) { return spoken.first == verbAt; };
  const bool verbApart = verbAt >= 0 && std::any_of(objectForms.begin(), objectForms.end(), atVerb) &&
                         !std::all_of(objectForms.begin(), objectForms.end(), atVerb);
  OrdinalSet objectsApart;
  OrdinalSet headApart;
  OrdinalSet compoundApart;
  if (verbApart) {
    for (const auto& [at, form] : objectForms) {
      if (at != verbAt) objectsApart.emplace(form);
    }
    headApart = headWordsBut(verbAt);
    compoundApart = compoundWordsBut(verbAt);
  }

  Witness(state, clause, entries, spokenActions, verbApart ? objectsApart : spokenObjects, verbAt);
  if (spokenActions.empty() && spokenObjects.empty()) return;

  const bool headless = !spokenObjects.empty() && reader.UnknownHead(tokens, verbAt, objectTerms, actionTerms);
  if (spokenActions.empty() && Reader::About(tokens, firstObject)) return;

  // The head noun, unless a conjunction joins a further object word to it.
  int headNoun = reader.HeadNoun(tokens, verbAt, objectTerms);
  if (headNoun >= 0 && headNoun + 2 < n && In(Selector::Conjunctions, token(headNoun + 1))) {
    for (int k = headNoun + 2; k < n; ++k) {
      const bool closed = reader.IsClosedClass(token(k));
      if (Reader::EndsPhrase(token(k)) && !closed) break;
      if (!closed && NamesTerm(reader, Reader::Word(token(k)), objectTerms)) {
        headNoun = -1;
        state.conjoinedHead = true;
        break;
      }
    }
  }
  OrdinalSet phraseWords;
  if (headNoun >= 0) {
    for (int k = verbAt + 1; k <= headNoun; ++k) AddObjectForms(reader, Reader::Word(token(k)), objectTerms, phraseWords);
  }

  // The grammatical number of the head noun; the first clause that fixes it wins.
  if (state.number == 0 && headNoun >= 0 && !headless) {
    int last = headNoun;
    bool trailingS = false;
    for (int k = headNoun + 1; k < n; ++k) {
      if (Reader::EndsPhrase(token(k))) break;
      if (token(k) == "s") {
        trailingS = true;
        break;
      }
      const std::string_view word = Reader::Word(token(k));
      if (NamesTerm(reader, word, objectTerms) || NamesTerm(reader, word, reader.Identities)) last = k;
    }
    const std::string w(Reader::Word(token(last)));
    const std::string p = last > 0 ? std::string(Reader::Word(token(last - 1))) : std::string();
    bool quantifier = false;
    bool quantifierNotAny = false;
    for (int k = verbAt + 1; k < headNoun; ++k) {
      if (In(Selector::Quantifiers, token(k))) {
        quantifier = true;
        quantifierNotAny = quantifierNotAny || token(k) != "any";
      }
    }
    bool plural = WordForms::Singular(w) != w ||
                  (!p.empty() && !reader.IsClosedClass(p) && WordForms::Singular(p) != p &&
                   NamesTerm(reader, p, objectTerms));
    if (!plural) plural = quantifier;
    const bool identified = Reader::IsReference(token(last + 1)) ||
                            (Reader::IsLabel(token(last + 1)) && Reader::IsReference(token(last + 2)));
    state.number = plural && !identified && !trailingS ? 1 : -1;
    state.quantified = plural && quantifierNotAny;
  }

  // Turn-wide flags.
  state.saidObjects = state.saidObjects || !spokenObjects.empty();
  state.verbal = state.verbal || !spokenActions.empty() || !senses.empty() || specific;
  for (int group : senses) {
    if (group >= 0 && group < static_cast<int>(reader.Reads.size()) && !reader.Reads[static_cast<std::size_t>(group)]) {
      state.saidWrite = true;
      state.spokenWrites.insert(group);
    }
  }
  const bool verbIsAction = verbAt >= 0 && NamesTerm(reader, token(verbAt), actionTerms);
  if (verbAt >= 0 && senses.empty() && !specific && !verbIsAction) state.genericVerb = true;
  if (!senses.empty() && !senses.contains(reader.PlainSense) && verbIsAction) state.sensedAction = true;

  // The rows, in two passes.
  const std::vector<std::string>* headForms =
      headNoun >= 0 ? &memo.Of(Reader::Word(token(headNoun))) : nullptr;
  SpokenForms spoken(memo, tokens, entries);

  // Each row is judged once; the second pass admits, knowing whether some
  // row met the clause's verb exactly.
  struct Judged {
    const ToolTerms* row;
    int sense;
    bool objHit;
    bool apart;  // its action is at the verb's place, its object elsewhere
  };
  std::vector<Judged> passing;
  bool exact = false;
  // A row passes only when the clause speaks one of its action or object
  // terms, or one of its verbs' senses is near the clause's (Reader::
  // SenseOf): past the first clause of a reading of many rows, only those
  // rows are visited, in their order.
  std::vector<int> reached;
  const bool all_rows = state.reading.size() < kReachedRowsFrom || ++state.clausesRead < 2;
  if (!all_rows) {
    if (!state.rowsReached) state.rowsReached = std::make_unique<reading::RowsReached>(RowsReachedOf(reader, state.reading));
    const reading::RowsReached& by = *state.rowsReached;
    const auto add = [&reached](const std::vector<int>& rows) { reached.insert(reached.end(), rows.begin(), rows.end()); };
    const auto add_term = [&](const std::unordered_map<std::string_view, std::vector<int>, WordHash>& filed, const std::string& term) {
      if (const auto found = filed.find(term); found != filed.end()) add(found->second);
    };
    for (const std::string& term : spokenActions) add_term(by.byAction, term);
    for (const std::string& term : spokenObjects) add_term(by.byObject, term);
    bool reading_senses = !senses.empty();
    for (const int group : senses) {
      if (const auto found = by.bySense.find(group); found != by.bySense.end()) add(found->second);
      reading_senses = reading_senses && group >= 0 && group < static_cast<int>(reader.Reads.size()) &&
                       reader.Reads[static_cast<std::size_t>(group)];
    }
    if (reading_senses) add(by.reading);
    std::sort(reached.begin(), reached.end());
    reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
  }
  const std::size_t visits = all_rows ? state.reading.size() : reached.size();
  for (std::size_t k = 0; k < visits; ++k) {
    const ToolTerms* row = state.reading[all_rows ? k : static_cast<std::size_t>(reached[k])];
    const bool actHit = Meets(row->Does, spokenActions);
    if (specific && !actHit) continue;
    if (headless && !actHit) continue;
    const int sense = actHit ? static_cast<int>(Reader::Nearness::Exact)
                             : static_cast<int>(reader.SenseOf(*row, senses));
    const bool apart = verbApart && !actHit && sense > 0;
    const bool objHit = Meets(row->To, apart ? objectsApart : spokenObjects);
    const bool unspoken = spokenActions.empty() && senses.empty();
    if (!unspoken && sense == 0) continue;
    if (sense == 0 && !objHit) continue;
    const bool namesParam = actHit && !objHit && reader.NamesParameter(*row, tokens, spokenObjects, firstObject);
    if (!spokenObjects.empty() && !objHit && !namesParam) continue;
    if (leadsWithObject && unspoken && reader.WritesByName(*row)) continue;
    if (!spokenActions.empty() && !spokenObjects.empty() && !namesParam) {
      // The action and the object must be spoken apart, not as one word.
      auto [actionFirst, actionLast] = spoken.Positions(row->Does, true);
      const auto [objectFirst, objectLast] = spoken.Positions(row->To, false);
      if (!actHit && sense > 0 && verbAt >= 0) actionFirst = actionLast = verbAt;
      const bool split = actionFirst >= 0 && objectFirst >= 0 &&
                         !(actionFirst == actionLast && objectFirst == objectLast && actionFirst == objectFirst);
      if (!split) continue;
    }
    passing.push_back({row, sense, objHit, apart});
    exact = exact || sense == static_cast<int>(Reader::Nearness::Exact);
  }

  for (const Judged& judged : passing) {
    const ToolTerms* row = judged.row;
    const int sense = judged.sense;
    const std::string nameHead = WordForms::Singular(Reader::NamedHead(*row));
    const bool headHit = headForms != nullptr && !nameHead.empty() && ShareForm(*headForms, memo.Of(nameHead));
    const bool admitted = !exact || sense == static_cast<int>(Reader::Nearness::Exact) ||
                          (judged.objHit && sense == static_cast<int>(Reader::Nearness::Group) &&
                           reader.SharesWrite(*row, senses));
    if (!admitted) {
      if (headHit && reader.Enumerates(*row)) state.heldBack.insert(row->Name);
      continue;
    }

      Candidate found;
      found.row = row;
      const auto anyTerm = [](const std::string&) { return true; };
      const auto anyToken = [](FormsMemo::Entry&) { return true; };
      const OrdinalSet& objects = judged.apart ? objectsApart : spokenObjects;
      found.matched = spoken.Count({&row->Does, &row->To}, anyTerm,
                                   [&](FormsMemo::Entry& e) { return !memo.ClosedClass(e); });
      // A verb's word counted at its place as one of the row's object
      // terms is none where the row takes it as the verb only.
      const auto verbOnly = [&](int at) {
        return !closedAt(at) && ShareForm(memo.Of(entry(at)), row->To) && !ShareForm(memo.Of(entry(at)), row->Does);
      };
      for (int at = 0; at < put; ++at) found.matched -= verbOnly(at) ? 1 : 0;
      if (judged.apart && verbAt >= put && verbOnly(verbAt)) --found.matched;
      found.reached = row->Reach(spokenActions, objects);
      found.parts = row->PartsNamed(objects);
      found.share = row->ObjectCoverage(objects);
      found.headParts = row->PartsNamed(judged.apart ? headApart : headWords);
      found.phraseParts = row->PartsNamed(phraseWords);
      found.compoundParts = row->PartsNamed(judged.apart ? compoundApart : compoundWords);
      found.acted = spoken.Count(
          {&row->Does}, [&](const std::string& term) { return spokenActions.contains(term); }, anyToken);
      found.told = row->Describes.empty() ? 0 : spoken.Count({&row->Describes}, anyTerm, anyToken);
      found.sensed = sense;
      found.agrees = headHit;
      found.spoken = n;
      found.sawObjects = !spokenObjects.empty();

      const auto [known, first] = state.candidateAt.try_emplace(row->Name, state.candidates.size());
      if (first) {
        state.candidates.push_back(found);
        continue;
      }
      Candidate& c = state.candidates[known->second];
      c.sensed = std::max(c.sensed, found.sensed);
      c.parts = std::max(c.parts, found.parts);
      c.share = std::max(c.share, found.share);
      c.headParts = std::max(c.headParts, found.headParts);
      c.phraseParts = std::max(c.phraseParts, found.phraseParts);
      c.compoundParts = std::max(c.compoundParts, found.compoundParts);
      c.told = std::max(c.told, found.told);
      c.acted = std::max(c.acted, found.acted);
      c.reached = std::min(c.reached, found.reached);
      c.agrees = c.agrees || found.agrees;
      c.sawObjects = c.sawObjects || found.sawObjects;
    if (found.matched > c.matched) {
      c.matched = found.matched;
      c.spoken = n;
    }
  }
}

}  // namespace kiv::reading
