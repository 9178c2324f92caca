// The canonical text of a vocabulary (compact JSON, members in ordinal name
// order), its digest, and the mapping from class paths to vocabulary lists.
#include <algorithm>
#include <functional>
#include <set>

// GCC 12 reports std::variant's inactive members as maybe-uninitialized when
// a Value is moved; the warning is a known false positive of that compiler.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "plan/support/sha256.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

using Value = VocabularyFile::Value;
using List = VocabularyFile::List;
using Map = VocabularyFile::Map;
using Words = std::vector<std::string>;
using Getter = std::function<const Words&(const HostVocabulary&)>;

// Rows may be held by value or by pointer; both read the same way.
template <typename Row>
const auto& Deref(const Row& row) {
  // A row held through anything that can be dereferenced is read through it; a row held by value
  // is returned as is.
  if constexpr (requires { *row; })
    return *row;
  else
    return row;
}

// Pairs a class path with a getter that returns a reference into the vocabulary's own list for it.
struct ListMember {
  std::string_view Path;
  Getter Of;
};

// Each class path of VocabularyFile::Lists() and the vocabulary list it fills.
const std::vector<ListMember>& ListMembers() {
  using V = const HostVocabulary&;
  // A function-local static, so it is built once on first call. It holds 63 entries. Canonical
  // output order does not follow this order, because Put stores into ordinal maps; ListOf searches
  // it linearly.
  static const std::vector<ListMember> kMembers = {
      {"wanting", [](V v) -> const Words& { return v.Wanting(); }},
      {"demanding", [](V v) -> const Words& { return v.Demanding(); }},
      {"openers", [](V v) -> const Words& { return v.Openers(); }},
      {"light", [](V v) -> const Words& { return v.Light(); }},
      {"generic", [](V v) -> const Words& { return v.Generic(); }},
      {"attributes", [](V v) -> const Words& { return v.Attributes(); }},
      {"getting", [](V v) -> const Words& { return v.Getting(); }},
      {"enumerating", [](V v) -> const Words& { return v.Enumerating(); }},
      {"naming", [](V v) -> const Words& { return v.Naming(); }},
      {"containing", [](V v) -> const Words& { return v.Containing(); }},
      {"files", [](V v) -> const Words& { return v.Files(); }},
      {"idioms.what_happened.verbs", [](V v) -> const Words& { return v.Idioms().WhatHappened().Verbs(); }},
      {"idioms.what_happened.nouns", [](V v) -> const Words& { return v.Idioms().WhatHappened().Nouns(); }},
      {"idioms.summarise.verbs", [](V v) -> const Words& { return v.Idioms().Summarise().Verbs(); }},
      {"idioms.summarise.nouns", [](V v) -> const Words& { return v.Idioms().Summarise().Nouns(); }},
      {"idioms.how_doing.words", [](V v) -> const Words& { return v.Idioms().HowDoing().Words(); }},
      {"idioms.how_doing.nouns", [](V v) -> const Words& { return v.Idioms().HowDoing().Nouns(); }},
      {"idioms.mark_as.verbs", [](V v) -> const Words& { return v.Idioms().MarkAs().Verbs(); }},
      {"idioms.go_ahead.phrases", [](V v) -> const Words& { return v.Idioms().GoAhead().Phrases(); }},
      {"idioms.is_right.adjectives", [](V v) -> const Words& { return v.Idioms().IsRight().Adjectives(); }},
      {"idioms.is_right.fillers", [](V v) -> const Words& { return v.Idioms().IsRight().Fillers(); }},
      {"idioms.is_right.verbs", [](V v) -> const Words& { return v.Idioms().IsRight().Verbs(); }},
      {"idioms.relation.verbs", [](V v) -> const Words& { return v.Idioms().Relation().Verbs(); }},
      {"idioms.relation.nouns", [](V v) -> const Words& { return v.Idioms().Relation().Nouns(); }},
      {"idioms.container.nouns", [](V v) -> const Words& { return v.Idioms().Container().Nouns(); }},
      {"parameter_kinds.identity", [](V v) -> const Words& { return v.ParameterKinds().Identity(); }},
      {"parameter_kinds.bare_identity", [](V v) -> const Words& { return v.ParameterKinds().BareIdentity(); }},
      {"parameter_kinds.label", [](V v) -> const Words& { return v.ParameterKinds().Label(); }},
      {"parameter_kinds.name_like", [](V v) -> const Words& { return v.ParameterKinds().NameLike(); }},
      {"parameter_kinds.name", [](V v) -> const Words& { return v.ParameterKinds().Name(); }},
      {"parameter_kinds.scope", [](V v) -> const Words& { return v.ParameterKinds().Scope(); }},
      {"parameter_kinds.type", [](V v) -> const Words& { return v.ParameterKinds().Type(); }},
      {"parameter_kinds.currency", [](V v) -> const Words& { return v.ParameterKinds().Currency(); }},
      {"parameter_kinds.named_things", [](V v) -> const Words& { return v.ParameterKinds().NamedThings(); }},
      {"dates.months", [](V v) -> const Words& { return v.Dates().Months(); }},
      {"dates.units", [](V v) -> const Words& { return v.Dates().Units(); }},
      {"dates.relative", [](V v) -> const Words& { return v.Dates().Relative(); }},
      {"dates.periods", [](V v) -> const Words& { return v.Dates().Periods(); }},
      {"dates.segments.date", [](V v) -> const Words& { return v.Dates().DateSegments(); }},
      {"dates.segments.from", [](V v) -> const Words& { return v.Dates().FromSegments(); }},
      {"dates.segments.to", [](V v) -> const Words& { return v.Dates().ToSegments(); }},
      {"dates.segments.as", [](V v) -> const Words& { return v.Dates().AsSegments(); }},
      {"currency_units", [](V v) -> const Words& { return v.CurrencyUnits(); }},
      {"framing", [](V v) -> const Words& { return v.Framing(); }},
      {"calculations", [](V v) -> const Words& { return v.Calculations(); }},
      {"comparisons", [](V v) -> const Words& { return v.Comparisons(); }},
      {"drawing", [](V v) -> const Words& { return v.Drawing(); }},
      {"egress", [](V v) -> const Words& { return v.Egress(); }},
      {"destinations", [](V v) -> const Words& { return v.Destinations(); }},
      {"sequences.sequencers", [](V v) -> const Words& { return v.Sequences().Sequencers(); }},
      {"sequences.between", [](V v) -> const Words& { return v.Sequences().Between(); }},
      {"harness.yes", [](V v) -> const Words& { return v.Harness().Yes(); }},
      {"harness.no", [](V v) -> const Words& { return v.Harness().No(); }},
      {"harness.courtesy", [](V v) -> const Words& { return v.Harness().Courtesy(); }},
      {"harness.cancelling", [](V v) -> const Words& { return v.Harness().Cancelling(); }},
      {"harness.closing", [](V v) -> const Words& { return v.Harness().Closing(); }},
      {"harness.choosing", [](V v) -> const Words& { return v.Harness().Choosing(); }},
      {"harness.hesitating", [](V v) -> const Words& { return v.Harness().Hesitating(); }},
      {"harness.grid.frames", [](V v) -> const Words& { return v.Harness().Grid().Frames(); }},
      {"harness.grid.tails", [](V v) -> const Words& { return v.Harness().Grid().Tails(); }},
      {"harness.grid.title_frames", [](V v) -> const Words& { return v.Harness().Grid().TitleFrames(); }},
      {"harness.grid.light_verbs", [](V v) -> const Words& { return v.Harness().Grid().LightVerbs(); }},
      {"harness.grid.report_frames", [](V v) -> const Words& { return v.Harness().Grid().ReportFrames(); }},
  };
  return kMembers;
}

Value Text(std::string text) { return Value{std::move(text)}; }

// The words keep the vocabulary's stored order and are not sorted, so the canonical text and the
// digest depend on that order.
Value WordList(const Words& words) {
  List list;
  list.reserve(words.size());
  for (const std::string& word : words) list.push_back(Text(word));
  return Value{std::move(list)};
}

// Stores `value` under a dotted path, making the nested maps on first use.
void Put(Map& root, std::string_view path, Value value) {
  // Each dotted segment but the last names a nested map, and the last names the member. For
  // example, "dates.segments.date" goes to root["dates"]["segments"]["date"]. A path with no dot
  // is stored straight in root.
  Map* map = &root;
  size_t start = 0;
  for (size_t point = path.find('.'); point != std::string_view::npos;
       start = point + 1, point = path.find('.', start)) {
    Value& nested = (*map)[std::string(path.substr(start, point - start))];
    // operator[] creates an absent value on first use, which becomes an empty map here. An
    // existing member holding anything but a map is replaced by an empty map.
    if (!std::holds_alternative<Map>(nested.Held)) nested.Held = Map();
    map = &std::get<Map>(nested.Held);
  }
  (*map)[std::string(path.substr(start))] = std::move(value);
}

// Rows as tuples of texts, each distinct tuple once, in RowComparer order.
Value Rows(std::set<std::vector<std::string>, VocabularyFile::RowComparer> rows,
           const std::vector<std::string_view>& names) {
  // The set has already dropped rows equal at every position and put the rest in order. Each row
  // becomes a map keyed by `names`, so a row must be at least as wide as `names`. The map then
  // writes its members in ordinal name order, whatever order `names` has.
  List list;
  for (const std::vector<std::string>& row : rows) {
    Map map;
    for (size_t i = 0; i < names.size(); ++i) map[std::string(names[i])] = Text(row[i]);
    list.push_back(Value{std::move(map)});
  }
  return Value{std::move(list)};
}

void WriteText(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    unsigned char unit = static_cast<unsigned char>(c);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (unit < 0x20) {
      out += "\\u00";
      out += kHex[unit >> 4];
      out += kHex[unit & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

// Compares position by position with OrdinalCompare and returns the first nonzero result. Rows
// that agree over the shorter width compare equal, so only rows of equal width are ordered fully.
int VocabularyFile::RowComparer::Order(const std::vector<std::string>& x,
                                       const std::vector<std::string>& y) {
  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (int order = OrdinalCompare(x[i], y[i]); order != 0) return order;
  return 0;
}

// A linear search over the 63 members. A path not among them throws kArgument "no list '<path>'".
const std::vector<std::string>& VocabularyFile::ListOf(const HostVocabulary& v,
                                                       std::string_view path) {
  for (const ListMember& member : ListMembers())
    if (member.Path == path) return member.Of(v);
  throw Error(ErrorKind::kArgument, "no list '" + std::string(path) + "'");
}

// Builds a tree of maps and lists from the vocabulary, then writes it compactly. Members at every
// level come out in ordinal name order. Senses, kin and irregular rows are keyed by name, so a
// later row with a name already seen replaces the earlier one. Phrasal and question rows keep the
// vocabulary's order, while term and phrase rows are sorted and de-duplicated.
std::string VocabularyFile::Canonical(const HostVocabulary& v) {
  Map root;
  for (const ListMember& member : ListMembers()) Put(root, member.Path, WordList(member.Of(v)));

  Map senses;
  for (const auto& held : v.Senses()) {
    const VocabularySense& sense = Deref(held);
    Map group;
    group["plain"] = Value{sense.Plain()};
    group["reads"] = Value{sense.Reads()};
    group["verbs"] = WordList(sense.Verbs());
    senses[sense.Name()] = Value{std::move(group)};
  }
  root["senses"] = Value{std::move(senses)};

  Map kin;
  for (const auto& held : v.Kin()) kin[Deref(held).Name()] = WordList(Deref(held).Words());
  root["kin"] = Value{std::move(kin)};

  // Phrasal rows are kept as a list in stored order, duplicates included; only each row's members
  // are name-ordered.
  List phrasal;
  for (const auto& held : v.Phrasal()) {
    const VocabularyPhrasal& row = Deref(held);
    Map map;
    map["particle"] = Text(row.Particle());
    map["reads_as"] = Text(row.ReadsAs());
    map["verb"] = Text(row.Verb());
    phrasal.push_back(Value{std::move(map)});
  }
  root["phrasal"] = Value{std::move(phrasal)};

  Map irregular;
  // Keyed by form: two rows with the same form leave only the last one's base.
  for (const auto& held : v.Irregular()) irregular[Deref(held).Form()] = Text(Deref(held).Base());
  root["irregular"] = Value{std::move(irregular)};

  root["reading_verb"] = Text(v.ReadingVerb());

  List questions;
  for (const auto& held : v.QuestionForms()) {
    Map map;
    map["canonical"] = Text(Deref(held).Canonical());
    map["phrase"] = Text(Deref(held).Phrase());
    questions.push_back(Value{std::move(map)});
  }
  root["question_forms"] = Value{std::move(questions)};

  Map settings;
  settings["slips"] = Value{v.Slips()};
  settings["structural_rules"] = Value{v.StructuralRules()};
  root["settings"] = Value{std::move(settings)};

  // Each term becomes the tuple (agent, from, kind, to). The rows therefore sort by agent first,
  // then from, kind and to, and identical rows are written once.
  std::set<std::vector<std::string>, RowComparer> terms;
  for (const auto& held : v.Terms()) {
    const HostTerm& term = Deref(held);
    terms.insert({term.Agent(), term.From(), term.Kind(), term.To()});
  }
  root["terms"] = Rows(std::move(terms), {"agent", "from", "kind", "to"});

  std::set<std::vector<std::string>, RowComparer> phrases;
  for (const auto& held : v.Phrases()) {
    const HostPhrase& phrase = Deref(held);
    phrases.insert({phrase.Agent(), phrase.Phrase(), phrase.Kind(), phrase.Canonical()});
  }
  root["phrases"] = Rows(std::move(phrases), {"agent", "phrase", "kind", "canonical"});

  // The version is always written as 1; it is not read from the vocabulary.
  root["version"] = Value{int32_t{1}};

  std::string text;
  // Only a capacity hint; the text grows past it as needed.
  text.reserve(32 * 1024);
  Write(Value{std::move(root)}, text);
  return text;
}

// Writes JSON without whitespace, recursing into lists and maps. Map members come out in the map's
// ordinal order. An absent value anywhere throws, and the text appended so far stays in `text`.
void VocabularyFile::Write(const Value& value, std::string& text) {
  std::visit(
      [&text](const auto& held) {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::string>) {
          WriteText(held, text);
        } else if constexpr (std::is_same_v<Held, bool>) {
          text += held ? "true" : "false";
        } else if constexpr (std::is_same_v<Held, int32_t>) {
          text += std::to_string(held);
        } else if constexpr (std::is_same_v<Held, List>) {
          text += '[';
          for (size_t i = 0; i < held.size(); ++i) {
            if (i > 0) text += ',';
            Write(held[i], text);
          }
          text += ']';
        } else if constexpr (std::is_same_v<Held, Map>) {
          text += '{';
          bool first = true;
          for (const auto& [name, member] : held) {
            if (!first) text += ',';
            first = false;
            WriteText(name, text);
            text += ':';
            Write(member, text);
          }
          text += '}';
        } else {
          // Only std::monostate reaches here, so an absent value throws kInvalidOperation.
          throw Error(ErrorKind::kInvalidOperation, "no canonical form for ");
        }
      },
      value.Held);
}

std::string VocabularyFile::DigestOf(std::string_view canonical) {
  // Text that is not well-formed UTF-8 is hashed with U+FFFD in place of each
  // bad byte, the bytes its UTF-8 encoding would give.
  if (IsAsciiText(canonical)) return Sha256Hex(canonical);
  // For well-formed UTF-8, decoding and re-encoding each code point gives back the same bytes, so
  // the digest matches hashing the text directly.
  std::string encoded;
  encoded.reserve(canonical.size());
  // The loop has no step of its own; DecodeUtf8 advances `position` past what it reads.
  for (size_t position = 0; position < canonical.size();)
    AppendUtf8(encoded, DecodeUtf8(canonical, position));
  return Sha256Hex(encoded);
}

}  // namespace kiv
