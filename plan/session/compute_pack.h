// The compute prompt pack: the system prompt, the user prompt template, the
// modules and built-ins that generated calculation code may use, the result
// types and the instruction phrases that point to each. The library carries
// one pack built in (resource "Kiv.Toolkit.compute.prompt_pack.json"); a
// toolkit caller may read a pack file of its own with PromptPack::Read.
//
// A pack is identified by its digest, the SHA-256 of its exact bytes. Reading
// is strict (JSON as support/json.h reads it, exactly the seven keys) and
// raises kiv::Error: kJsonReading for text that is not JSON, kFormat for a
// document of the wrong shape, kInvalidOperation when the built-in resource
// is missing. A pack never changes once read; PromptPack::Default is built
// once under thread-safe static initialisation and shared read-only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/text.h"

namespace kiv {

struct PromptPack {
  std::string Name;
  std::string System;
  std::string UserTemplate;
  std::vector<std::string> AllowedModules;
  std::vector<std::string> AllowedBuiltins;
  std::vector<std::string> ResultTypes;
  OrdinalMap<std::vector<std::string>> ResultTypeWords;
  // Lower-case hexadecimal SHA-256 of the bytes exactly as read.
  std::string Digest;

  static constexpr std::string_view ResourceName = "Kiv.Toolkit.compute.prompt_pack.json";
  static constexpr std::array<std::string_view, 7> Keys = {
      "pack",         "system",      "user_template",    "allowed_modules",
      "allowed_builtins", "result_types", "result_type_words"};

  // The built-in pack, read from the resource on first use.
  static const PromptPack& Default();
  // The bytes carried under ResourceName, copied.
  static std::string ReadResource();
  // Reads, checks and digests a pack document; the first fault raises.
  static PromptPack Read(std::string_view bytes);
};

}  // namespace kiv
