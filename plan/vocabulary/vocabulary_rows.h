// The rows and groups that a host vocabulary holds.
//
// Each record is a plain value with its own edit count: every setter stores
// its value and then adds one to that record's count (never to its owner's).
// Copying a record copies its count. Group members (the idioms of
// VocabularyIdioms, the grid of VocabularyHarness) are counted groups too, so
// an edit of an inner group counts on the inner group only.
//
// Strings are UTF-8. The file key of each member (the vocabulary file's
// member that fills it) is given where it differs from the plain spelling.
#pragma once

#include <string>
#include <vector>

#include "plan/vocabulary/edit_counts.h"

namespace kiv {

// A "terms" row: one of the host's words and what it reads as.
class HostTerm : public EditCounted {
  KIV_COUNTED(std::string, Kind);  // one of HostVocabulary::TermKinds
  KIV_COUNTED(std::string, From);  // the host's word
  KIV_COUNTED(std::string, To);    // what it reads as
  KIV_COUNTED(std::string, Agent) = "*";  // the agent it holds for; "*" all
};

// A "phrases" row: one of the host's phrases and its canonical form.
class HostPhrase : public EditCounted {
  KIV_COUNTED(std::string, Kind);  // one of HostVocabulary::PhraseKinds
  KIV_COUNTED(std::string, Phrase);
  KIV_COUNTED(std::string, Canonical);
  KIV_COUNTED(std::string, Agent) = "*";
};

// A named verb sense.
class VocabularySense : public EditCounted {
  KIV_COUNTED(std::string, Name);
  // Whether the sense's verbs only read (get, check, search).
  KIV_COUNTED(bool, Reads) = false;
  // Whether this is the plain reading sense; the reader takes the last sense
  // so marked.
  KIV_COUNTED(bool, Plain) = false;
  KIV_COUNTED(std::vector<std::string>, Verbs);
};

// A kin group: words that stand for each other.
class VocabularyGroup : public EditCounted {
  KIV_COUNTED(std::string, Name);
  KIV_COUNTED(std::vector<std::string>, Words);
};

// A phrasal verb ("verb", "particle", "reads_as"); ReadsAs is a sense verb
// or empty.
class VocabularyPhrasal : public EditCounted {
  KIV_COUNTED(std::string, Verb);
  KIV_COUNTED(std::string, Particle);
  KIV_COUNTED(std::string, ReadsAs);
};

// An irregular verb form and its base.
class VocabularyIrregular : public EditCounted {
  KIV_COUNTED(std::string, Form);
  KIV_COUNTED(std::string, Base);
};

// A question opening and the request it stands for.
class VocabularyQuestion : public EditCounted {
  KIV_COUNTED(std::string, Phrase);
  KIV_COUNTED(std::string, Canonical);
};

// The word lists of one idiom.
class VocabularyIdiom : public EditCounted {
  KIV_COUNTED(std::vector<std::string>, Verbs);
  KIV_COUNTED(std::vector<std::string>, Nouns);
  KIV_COUNTED(std::vector<std::string>, Words);
  KIV_COUNTED(std::vector<std::string>, Phrases);
  KIV_COUNTED(std::vector<std::string>, Adjectives);
  KIV_COUNTED(std::vector<std::string>, Fillers);
};

// The eight idiom slots ("what_happened", "summarise", "how_doing",
// "mark_as", "go_ahead", "is_right", "relation", "container").
class VocabularyIdioms : public EditCounted {
  KIV_COUNTED_GROUP(VocabularyIdiom, WhatHappened);
  KIV_COUNTED_GROUP(VocabularyIdiom, Summarise);
  KIV_COUNTED_GROUP(VocabularyIdiom, HowDoing);
  KIV_COUNTED_GROUP(VocabularyIdiom, MarkAs);
  KIV_COUNTED_GROUP(VocabularyIdiom, GoAhead);
  KIV_COUNTED_GROUP(VocabularyIdiom, IsRight);
  KIV_COUNTED_GROUP(VocabularyIdiom, Relation);
  KIV_COUNTED_GROUP(VocabularyIdiom, Container);
};

// Word lists that classify parameter names ("identity", "bare_identity",
// "label", "name_like", "name", "scope", "type", "currency",
// "named_things").
class VocabularyParameterKinds : public EditCounted {
  KIV_COUNTED(std::vector<std::string>, Identity);
  KIV_COUNTED(std::vector<std::string>, BareIdentity);
  KIV_COUNTED(std::vector<std::string>, Label);
  KIV_COUNTED(std::vector<std::string>, NameLike);
  KIV_COUNTED(std::vector<std::string>, Name);
  KIV_COUNTED(std::vector<std::string>, Scope);
  KIV_COUNTED(std::vector<std::string>, Type);
  KIV_COUNTED(std::vector<std::string>, Currency);
  KIV_COUNTED(std::vector<std::string>, NamedThings);
};

// Date words ("months", "units", "relative", "periods") and date
// parameter-name segments (the "segments" members "date", "from", "to",
// "as").
class VocabularyDates : public EditCounted {
  KIV_COUNTED(std::vector<std::string>, Months);
  KIV_COUNTED(std::vector<std::string>, Units);
  KIV_COUNTED(std::vector<std::string>, Relative);
  KIV_COUNTED(std::vector<std::string>, Periods);
  KIV_COUNTED(std::vector<std::string>, DateSegments);
  KIV_COUNTED(std::vector<std::string>, FromSegments);
  KIV_COUNTED(std::vector<std::string>, ToSegments);
  KIV_COUNTED(std::vector<std::string>, AsSegments);
};

// Sequencing words ("sequencers", "between").
class VocabularySequences : public EditCounted {
  KIV_COUNTED(std::vector<std::string>, Sequencers);
  KIV_COUNTED(std::vector<std::string>, Between);
};

// The grid of conversation frames ("frames", "tails", "title_frames",
// "light_verbs", "report_frames").
class VocabularyGrid : public EditCounted {
  KIV_COUNTED(std::vector<std::string>, Frames);
  KIV_COUNTED(std::vector<std::string>, Tails);
  KIV_COUNTED(std::vector<std::string>, TitleFrames);
  KIV_COUNTED(std::vector<std::string>, LightVerbs);
  KIV_COUNTED(std::vector<std::string>, ReportFrames);
};

// Conversation words ("yes", "no", "courtesy", "cancelling", "closing",
// "hesitating", "choosing", "grid").
class VocabularyHarness : public EditCounted {
  KIV_COUNTED(std::vector<std::string>, Yes);
  KIV_COUNTED(std::vector<std::string>, No);
  KIV_COUNTED(std::vector<std::string>, Courtesy);
  KIV_COUNTED(std::vector<std::string>, Cancelling);
  KIV_COUNTED(std::vector<std::string>, Closing);
  KIV_COUNTED(std::vector<std::string>, Hesitating);
  KIV_COUNTED(std::vector<std::string>, Choosing);
  KIV_COUNTED_GROUP(VocabularyGrid, Grid);
};

}  // namespace kiv
