# Per-target warning and sanitizer flags. Every project target calls
# kiv_target_defaults() instead of setting flags globally.
function(kiv_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                         $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>  # a GCC-only spelling
                         -Wno-missing-field-initializers)
  # GCC 12 at -O3 reports -Wrestrict on plain std::string concatenation (a
  # known false positive in libstdc++'s inlined copies); keep Release builds
  # of the benchmarks buildable with -Werror.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  if(KIV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KIV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    # A sanitized executable is linked at a fixed address: position
    # independent, it carries millions of relocations (the instrumented
    # globals), all applied at every start, half a second of each of the
    # suite's test processes and of every command a shell test runs.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -no-pie)
    endif()
  endif()
  if(KIV_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-sanitize-recover=all)
  endif()
endfunction()

# A shared library that exports only the symbols its C header marks.
function(kiv_hidden_visibility target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                        C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
