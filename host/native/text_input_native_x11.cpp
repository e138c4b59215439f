/*
 * Delegates the text-input check to the X11 helper, requesting its cursor, focus and pointer
 * tests.
 */
#include "native/text_input_native.h"

#include "remote/x11_text_input.h"

namespace beamlet {

bool nativeTextInputActive() noexcept {
    return x11::textInputActive(x11::TextInputTests::CursorFocusAndPointer);
}

}  // namespace beamlet
