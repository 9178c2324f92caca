// Spelling of a rulebook condition variable as a host gate identifier.
//
// The gate renderer writes each condition literal as a member of the host's
// GateVar set, spelt in PascalCase by `pascal_case`. Re-entrant; no failure
// other than exhaustion of memory.
#pragma once

#include <string>
#include <string_view>

namespace brenmoor {

// ASCII letters and digits are kept, every other byte (non-ASCII included)
// separates words and is dropped; each word's first letter is upper-cased and
// the other letters keep their case; "V" goes in front of a leading digit.
// "user_is_admin" and "user.isAdmin" give "UserIsAdmin"; "2fa" gives "V2fa";
// a name without any letter or digit gives the empty string.
std::string pascal_case(std::string_view name);

}  // namespace brenmoor
