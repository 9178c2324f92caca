// KIV_SANITIZED is defined where the tests run under a sanitizer, which
// reserves address space for itself and runs code tens of times slower:
// tests that limit the address space, or search widely, adjust to it.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KIV_SANITIZED 1
#endif
#endif
