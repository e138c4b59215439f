/*
 * Passes the exported C-linkage call straight on to the platform's probe.
 */
#include "native/text_input_export.h"

#include "native/text_input_native.h"

extern "C" BEAMLET_PROGRAM_EXPORT bool IsTextInputActiveNative() {
    return beamlet::nativeTextInputActive();
}
