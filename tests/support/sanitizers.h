#pragma once

namespace beamlet::test {

// True in the sanitizer build (BEAMLET_SANITIZE). AddressSanitizer holds freed memory in
// quarantine and adds shadow memory of its own, so resident-memory figures there say nothing
// about the program's use: checks of memory peaks are skipped in that build.
inline constexpr bool kAddressSanitizer =
#ifdef __SANITIZE_ADDRESS__
    true;
#else
    false;
#endif

// How many times slower the sanitizer build moves data: waits for bulk transfers are multiplied
// by it, so that a busy machine does not turn a slow run into a failure.
inline constexpr int kSanitizerSlowdown = kAddressSanitizer ? 6 : 1;

// The reason such a check gives when it skips.
inline constexpr const char* kNoMemoryPeakUnderAsan =
    "memory peak not checked: AddressSanitizer quarantines freed memory and adds its own";

}  // namespace beamlet::test
