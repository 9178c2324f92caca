#include "runtime/check/substring_search.h"

#include <algorithm>

namespace brenmoor {

int substring_search::child(int at, unsigned char byte) const {
  const auto& children = nodes_[static_cast<std::size_t>(at)].children;
  const auto found = std::lower_bound(
      children.begin(), children.end(), byte,
      [](const std::pair<unsigned char, int>& edge, unsigned char b) { return edge.first < b; });
  return found != children.end() && found->first == byte ? found->second : -1;
}

std::size_t substring_search::add(std::string_view needle) {
  int at = 0;
  for (const char c : needle) {
    const auto byte = static_cast<unsigned char>(c);
    auto& children = nodes_[static_cast<std::size_t>(at)].children;
    // Unsorted while building: the last edge added is the likeliest match
    // for needles that share a prefix, and sorting waits for `build`.
    int next = -1;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (it->first == byte) {
        next = it->second;
        break;
      }
    }
    if (next < 0) {
      next = static_cast<int>(nodes_.size());
      children.emplace_back(byte, next);
      nodes_.emplace_back();
    }
    at = next;
  }
  nodes_[static_cast<std::size_t>(at)].ends_needle = true;
  terminal_.push_back(at);
  return terminal_.size() - 1;
}

void substring_search::build() {
  built_ = true;
  marked_.assign(nodes_.size(), false);
  for (node& n : nodes_) std::sort(n.children.begin(), n.children.end());
  // Breadth first, so every fail target is settled before it is used.
  std::vector<int> queue;
  queue.reserve(nodes_.size());
  for (const auto& [byte, next] : nodes_[0].children) queue.push_back(next);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int at = queue[head];
    for (const auto& [byte, next] : nodes_[static_cast<std::size_t>(at)].children) {
      int fail = nodes_[static_cast<std::size_t>(at)].fail;
      int target = child(fail, byte);
      while (target < 0 && fail != 0) {
        fail = nodes_[static_cast<std::size_t>(fail)].fail;
        target = child(fail, byte);
      }
      node& n = nodes_[static_cast<std::size_t>(next)];
      n.fail = target >= 0 && target != next ? target : 0;
      const node& f = nodes_[static_cast<std::size_t>(n.fail)];
      n.output = f.ends_needle ? n.fail : f.output;
      queue.push_back(next);
    }
  }
  marked_[0] = true;  // the empty needle
}

// Marks the needles ending at `at`; stops at the first node already marked,
// since everything further along its output chain was marked with it, so
// marking costs at most one visit per node over the whole search.
void substring_search::mark_from(int at) {
  if (!nodes_[static_cast<std::size_t>(at)].ends_needle) at = nodes_[static_cast<std::size_t>(at)].output;
  while (at > 0 && !marked_[static_cast<std::size_t>(at)]) {
    marked_[static_cast<std::size_t>(at)] = true;
    at = nodes_[static_cast<std::size_t>(at)].output;
  }
}

void substring_search::scan(std::string_view text) {
  if (!built_) build();
  int at = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    int next = child(at, byte);
    while (next < 0 && at != 0) {
      at = nodes_[static_cast<std::size_t>(at)].fail;
      next = child(at, byte);
    }
    at = next < 0 ? 0 : next;
    if (at != 0) mark_from(at);
  }
}

}  // namespace brenmoor
