#include "plan/vocabulary/near_slip_memo.h"

#include <utility>

namespace kiv {

const OrdinalSet* NearSlipMemo::Find(std::string_view term) const {
  const auto found = words_.find(term);
  return found == words_.end() ? nullptr : &found->second;
}

void NearSlipMemo::Keep(std::string term, OrdinalSet near) {
  if (frozen_) return;
  words_.try_emplace(std::move(term), std::move(near));
}

}  // namespace kiv
