// The key under which the session wire files the results of one reported
// tool call: the tool name, "(", the arguments as name "=" value joined by
// "," in ordinal order of the names, and ")", as in
// list_orders(customer=acme,status=open).
//
// Names and values are written with a backslash before each "\", ",", "=",
// "(" and ")" they hold, so two different calls never share a key (without
// it, a value "a,b=c" would read as two arguments). Keys of calls whose texts
// hold none of these characters are the plain form above. Pure and
// thread-safe; never fails.
#pragma once

#include <string>
#include <string_view>

#include "plan/support/text.h"

namespace kiv {
namespace SessionWire {

std::string Key(std::string_view tool, const OrdinalMap<std::string>& arguments);

}  // namespace SessionWire
}  // namespace kiv
