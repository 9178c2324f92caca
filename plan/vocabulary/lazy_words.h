// A read-only list of words gathered by a function on first use.
//
// The ladder gives each term-table row its not-slip words this way: finding
// English words near a tool's terms is costly, so it happens only when some
// reader first asks, and then once for the whole table. The gather function
// runs at most once to completion under std::call_once: concurrent first
// readers wait for it and all see its result. When it throws, the exception
// reaches the reader that triggered it and the next read tries again.
// Copies share the gathered words.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class LazyWords {
 public:
  using Gather = std::function<std::vector<std::string>()>;

  // Holds no words and never gathers.
  LazyWords() = default;
  // Gathers with `gather` on first use; an empty function gathers nothing.
  explicit LazyWords(Gather gather) : state_(std::make_shared<State>(std::move(gather))) {}

  // The gathered words, in the order the gather function gave them.
  const std::vector<std::string>& Words() const;

  std::size_t size() const { return Words().size(); }
  bool empty() const { return Words().empty(); }
  std::vector<std::string>::const_iterator begin() const { return Words().begin(); }
  std::vector<std::string>::const_iterator end() const { return Words().end(); }
  bool Contains(std::string_view word) const;

 private:
  struct State {
    explicit State(Gather function) : gather(std::move(function)) {}
    std::once_flag once;
    Gather gather;
    std::vector<std::string> words;
  };

  std::shared_ptr<State> state_;
};

}  // namespace kiv
