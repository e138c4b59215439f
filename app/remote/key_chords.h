#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

namespace beamlet {

// The fixed key presses a remote asks for by name: each taps one key with its modifiers held.
enum class KeyChord {
    Copy,
    Paste,
    SelectAll,
    Print,
    CloseWindow,
    Escape,
    Refresh,
    FullScreen,
    ArrowUp,
    ArrowDown,
    PreviousSlide,
    NextSlide,
    TaskView,
    ShowDesktop,
    DesktopLeft,
    DesktopRight,
};

// The virtual keys of a chord: the modifiers, pressed in order and released in reverse, around a
// tap of the key.
struct ChordKeys {
    std::span<const std::uint8_t> modifiers;
    std::uint8_t key;
};
ChordKeys chordKeys(KeyChord chord);

// The chord a datagram command (case matters) or an HTTP action names; none for other names.
// Both wires read one table, so a chord is named once.
std::optional<KeyChord> datagramChord(QStringView name);
std::optional<KeyChord> httpChord(QStringView action);

}  // namespace beamlet
