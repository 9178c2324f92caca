// The runtime's keyed text hash: every byte of a text reaches it, and names
// chosen to share the low bits of std::hash spread under it as any names do.
#include "runtime/json/keyed_hash.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace brenmoor {
namespace {

TEST(KeyedTextHash, EveryByteOfTheTextChangesTheHash) {
  for (std::size_t length = 1; length <= 40; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::string text(length, 'm');
    const std::size_t plain = keyed_text_hash{}(text);
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = text;
      changed[at] = 'n';
      EXPECT_NE(keyed_text_hash{}(changed), plain) << "byte " << at;
    }
    EXPECT_NE(keyed_text_hash{}(text + 'm'), plain);
  }
}

TEST(KeyedTextHash, NamesSharingTheLowBitsOfTheFixedHashSpreadOverTheSlots) {
  // 2,000 member names whose std::hash has its low 10 bits 0: one slot of
  // an open table of up to 1,024 slots, one bucket of a table of any power
  // of two up to that. Under the keyed hash, over 2,048 slots, none holds
  // more than a few.
  std::vector<std::string> names;
  for (std::size_t i = 0; names.size() < 2000; ++i) {
    std::string name = "member" + std::to_string(i);
    if ((std::hash<std::string_view>{}(name) & 1023) == 0) names.push_back(std::move(name));
  }
  std::array<int, 2048> per_slot{};
  for (const std::string& name : names) ++per_slot[keyed_text_hash{}(name) & (per_slot.size() - 1)];
  EXPECT_LT(*std::max_element(per_slot.begin(), per_slot.end()), 16);
}

}  // namespace
}  // namespace brenmoor
