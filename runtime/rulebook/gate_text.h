// Gate texts: a branch condition written the way a host's generated gate code
// writes it, as calls of Require on the resolved context. The analysis uses
// these texts only to compare guards and method names; no reply carries them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/rulebook/artefact.h"

namespace brenmoor {

// "true" for a term without literals; otherwise the literals as
// ctx.Require(GateVar.<Name>), negated with "!", joined by " && " and wrapped
// in brackets when there are two or more.
std::string render_term(const condition_term& term);

// "false" for a condition without terms; otherwise the terms joined by " || "
// and wrapped in brackets when there are two or more.
std::string render_condition(const condition& condition_value);

// The enclosing condition (left out when it renders "true") followed by
// "!(<escape>)" for each escape, joined by " && "; "true" when nothing is left.
std::string render_guard(const condition& enclosing, const std::vector<condition>& escapes);

// The gate method a flow renders to: ASCII letters and digits kept, each word
// started upper case, "Flow" in front of a leading digit.
std::string method_name_of(std::string_view flow);

}  // namespace brenmoor
