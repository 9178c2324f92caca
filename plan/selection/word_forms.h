// The reader's word functions: splitting a parameter or tool name into word
// segments, the naive English singular and plural, the forms of a word that
// the reader accepts as the same word, the main clause of a request, and the
// function-word test. Nearly every comparison of a turn's word with a term,
// a parameter name or a list goes through one of these, so their results are
// exact as documented here, odd cases included (series -> sery, quiz ->
// quizes): a different rule would change which tool a turn selects.
//
// Only the ASCII letters named in each rule are tested or changed; lengths
// are UTF-16 units; every comparison is ordinal and case-sensitive. The
// functions here need no reader: the reader's own Forms, IsClosedClass and
// Verbal pass in what they read from its vocabulary tables (the irregular
// base of a token, the volitional words). Pure and thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/stemmer.h"
#include "plan/support/text.h"

namespace kiv {

struct WordForms {
  // Lower-case word segments of a name: "-", "." and "_" separate and are
  // dropped; each ASCII capital starts a segment and is lower-cased; every
  // other character joins the current segment. No segment is empty.
  // pageSize, page_size -> page, size; URL -> u, r, l; item2Id -> item2, id.
  static std::vector<std::string> Segments(std::string_view name);

  // The segments of a name joined with single blanks (create_invoice and
  // createInvoice are both "create invoice"); with skip_first, without the
  // first segment.
  static std::string Spoken(std::string_view name, bool skip_first = false);
  // The same written at the end of `out`.
  static void AppendSpoken(std::string& out, std::string_view name, bool skip_first = false);

  // queries -> query, classes -> class, boxes -> box, tables -> table;
  // words under four units, or not ending in a lower-case s, unchanged.
  static std::string Singular(std::string_view word);

  // box -> boxes, church -> churches, query -> queries, day -> days;
  // a word ending in s unchanged.
  static std::string Plural(std::string_view word);

  // The tokens before the first subordinator.
  static std::vector<std::string> Spine(std::span<const std::string> tokens);

  // Calls visit(form) for each form of the token, in order, until visit
  // returns true; returns whether it did. The forms: the token; the
  // irregular base (when not empty, compared with nothing); the stem when it
  // differs from the token; the singular when it differs from the token and
  // the stem; the token without its final s (when over three units, ending in
  // s but not ss or ies) when that differs from the token, stem and singular.
  // Later forms are computed only when asked for, so a caller that stops at
  // the first match does no stemming.
  template <typename Visit>
  static bool VisitForms(std::string_view token, std::string_view irregular_base, Visit visit);

  // Every form, as VisitForms gives them.
  static std::vector<std::string> Forms(std::string_view token, std::string_view irregular_base);

  // Whether the word is a function word: a member of Pronouns, Determiners,
  // Auxiliaries, Subordinators, Conjunctions, WhWords, `volitional_words`,
  // RequestFrame or Prepositions.
  static bool IsClosedClass(std::string_view word, std::span<const std::string> volitional_words);
};

template <typename Visit>
bool WordForms::VisitForms(std::string_view token, std::string_view irregular_base,
                           Visit visit) {
  if (visit(token)) return true;
  if (!irregular_base.empty() && visit(irregular_base)) return true;
  const std::string stem = Stemmer::Stem(token);
  if (stem != token && visit(std::string_view(stem))) return true;
  // Only a word ending in s has a singular or an s-less form of its own.
  if (!token.ends_with('s')) return false;
  const std::string singular = Singular(token);
  if (singular != token && singular != stem && visit(std::string_view(singular))) return true;
  if (!token.ends_with("ss") && !token.ends_with("ies") && Utf16Length(token) > 3) {
    const std::string_view s_less = token.substr(0, token.size() - 1);
    if (s_less != token && s_less != stem && s_less != singular && visit(s_less)) return true;
  }
  return false;
}

}  // namespace kiv
