// Which of many needles occur in any of several texts, in one pass.
//
// The "typed" origin test asks, for every typed argument, whether its
// normalised value occurs in some normalised turn. Searching each turn once
// per argument costs arguments times turns (2,000 arguments against a 400 KB
// turn took 1.5 s); this automaton over all needles (Aho-Corasick) reads each
// text once and marks every needle found, so the cost is linear in needles
// plus texts. Children are kept sorted per node and found by binary search.
//
// A needle never spans two texts. Memory is linear in the needles' bytes.
// Not thread-safe while being built; read-only afterwards.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace brenmoor {

class substring_search {
 public:
  // Adds a needle and returns its number (0, 1, ...). Call before `scan`.
  std::size_t add(std::string_view needle);

  // Reads `text`; needles that occur in it are marked found. The first call
  // finishes building the automaton.
  void scan(std::string_view text);

  // Whether needle `number` occurred in some text scanned so far; the empty
  // needle occurs in any scanned text, empty ones included.
  bool found(std::size_t number) const { return built_ && marked_[terminal_[number]]; }

 private:
  struct node {
    std::vector<std::pair<unsigned char, int>> children;  // sorted by byte once built
    int fail = 0;          // longest proper suffix that is a trie node
    int output = -1;       // nearest node on the fail chain that ends a needle
    bool ends_needle = false;
  };

  int child(int at, unsigned char byte) const;
  void build();
  void mark_from(int at);

  std::vector<node> nodes_{node{}};
  std::vector<int> terminal_;  // node of each needle
  std::vector<bool> marked_;
  bool built_ = false;
};

}  // namespace brenmoor
