#pragma once

// Kept free of Qt: the host program's probe uses it from any thread.

namespace beamlet::x11 {

// Which tests decide whether the focus is in a text field.
enum class TextInputTests {
    // The I-beam pointer, then the class of the window with the keyboard focus.
    CursorAndFocus,
    // The same, then the class of the window under the pointer.
    CursorFocusAndPointer,
};

// Whether the keyboard focus on the X display named by DISPLAY is in a text field. Uses its own
// display connection, shared under a lock, so any thread may ask. Never throws; no display, a
// missing library or any X failure answers false.
bool textInputActive(TextInputTests tests) noexcept;

}  // namespace beamlet::x11
