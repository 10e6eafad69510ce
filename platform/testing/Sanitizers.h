#pragma once

// Whether this build runs under AddressSanitizer. Its handler catches a crash in a child
// process and ends the child with an exit status instead of the signal, so tests that let a
// child crash on purpose see a failed child rather than a crashed one.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// What a refused plug-in's reason says of a plug-in that crashed in its check run.
inline constexpr const char* kCrashedChildReason = kAddressSanitizer ? "failed its check run" : "crashed";
