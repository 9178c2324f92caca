// Lexicon texts of hostile shapes, for the tests and benchmarks of what
// reading and planning over a lexicon hold.
#pragma once

#include <string>

namespace kiv::testing {

// "hub" derives `wide` words, each of which derives `wide` words of its
// own: the family of "hub" (two steps) holds wide * (wide + 1) words. At
// 1,000 the text is about 10 MB, a million distinct words of six to seven
// letters. "get" and "fetch" share a verb synset, so rungs above L1 read it.
inline std::string HubLexiconText(int wide) {
  std::string text = R"({"derivation":{"hub":[)";
  for (int i = 0; i < wide; ++i) text += (i == 0 ? "\"m" : ",\"m") + std::to_string(i) + '"';
  text += ']';
  for (int i = 0; i < wide; ++i) {
    text += ",\"m" + std::to_string(i) + "\":[";
    for (int j = 0; j < wide; ++j) text += (j == 0 ? "\"w" : ",\"w") + std::to_string(i * wide + j) + '"';
    text += ']';
  }
  text += R"(},"verb_synsets":{"get":["s"],"fetch":["s"]},"synset_verbs":{"s":["fetch","get"]}})";
  return text;
}

// `count` distinct words of the fewest letters, four to a derivation list
// under keys of their own: the most words a byte of text can name (one of
// them spells "get", which the verb synsets name too).
inline std::string ShortWordsLexiconText(int count) {
  const auto word = [](int n) {
    std::string w;
    do {
      w += static_cast<char>('a' + n % 26);
      n /= 26;
    } while (n > 0);
    return w;
  };
  std::string text = R"({"verb_synsets":{"get":["s"],"fetch":["s"]},"synset_verbs":{"s":["fetch","get"]},)"
                     R"("derivation":{)";
  for (int at = 0; at < count; at += 5) {
    text += (at == 0 ? "\"" : ",\"") + word(at) + "\":[";
    for (int i = 1; i < 5; ++i) text += (i == 1 ? "\"" : ",\"") + word(at + i) + '"';
    text += ']';
  }
  text += "}}";
  return text;
}

// `count` distinct verbs of the fewest letters ("v" and one to five more),
// each in a verb synset of its own: the most verb lemmas a byte of text can
// name ("fetch" and "get" share one more).
inline std::string ManyVerbsLexiconText(int count) {
  std::string text = R"({"synset_verbs":{"s":["fetch","get"]},"verb_synsets":{"fetch":["s"],"get":["s"])";
  for (int at = 0; at < count; ++at) {
    std::string verb = "v";
    int n = at;
    do {
      verb += static_cast<char>('a' + n % 26);
      n /= 26;
    } while (n > 0);
    text += ",\"" + verb + "\":[\"s\"]";
  }
  text += "}}";
  return text;
}

}  // namespace kiv::testing
