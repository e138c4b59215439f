/*
 * Translates remote command names into key chords, and chords into the keys to press. A single
 * table holds both directions: a name from either wire is looked up in that wire's own column, and
 * the resulting KeyChord then selects the modifiers and the main key. Nothing is pressed here; for
 * example, the datagram name "MIN" gives ShowDesktop, whose keys are LWin and 'D'.
 */
#include "remote/key_chords.h"

#include "remote/input_backend.h"

#include <array>
#include <initializer_list>

namespace beamlet {

namespace {

// The table refers to these arrays through spans, which do not own their elements, so the arrays
// must live as long as the program.
constexpr std::array<std::uint8_t, 0> kNone{};
constexpr std::array<std::uint8_t, 1> kControl{vk::Control};
constexpr std::array<std::uint8_t, 1> kAlt{vk::Menu};
constexpr std::array<std::uint8_t, 1> kWin{vk::LWin};
constexpr std::array<std::uint8_t, 2> kControlWin{vk::LControl, vk::LWin};

// At most this many names per wire and chord; unused places are null.
constexpr int kMaxNames = 5;

// Letter keys are written as upper-case characters because their virtual-key codes equal those
// characters.
struct ChordEntry {
    KeyChord chord;
    std::span<const std::uint8_t> modifiers;
    std::uint8_t key;
    std::array<const char16_t*, kMaxNames> datagramNames;
    std::array<const char16_t*, kMaxNames> httpNames;
};

// Every chord, its keys and its names on the datagram port and in the /mouse route.
const std::array<ChordEntry, 16> kChords{{
    {KeyChord::Copy, kControl, 'C', {u"CTRL_C", u"COPY"}, {u"copy", u"COPY", u"ctrl_c", u"CTRL_C"}},
    {KeyChord::Paste,
     kControl,
     'V',
     {u"CTRL_V", u"PASTE"},
     {u"paste", u"PASTE", u"ctrl_v", u"CTRL_V"}},
    {KeyChord::SelectAll,
     kControl,
     'A',
     {u"CTRL_A", u"SELECT_ALL"},
     {u"select_all", u"SELECT_ALL", u"ctrl_a", u"CTRL_A"}},
    {KeyChord::Print, kControl, 'P', {u"PRINT", u"print"}, {u"print", u"PRINT"}},
    {KeyChord::CloseWindow, kAlt, vk::F4, {u"ALT_F4", u"CLOSE"}, {u"alt_f4", u"close"}},
    {KeyChord::Escape, kNone, vk::Escape, {u"ESC"}, {u"esc"}},
    {KeyChord::Refresh, kNone, vk::F5, {u"F5"}, {u"f5"}},
    {KeyChord::FullScreen, kNone, vk::F11, {u"F11"}, {u"f11"}},
    {KeyChord::ArrowUp, kNone, vk::Up, {u"ARROW_UP", u"KEY_UP", u"UP"}, {u"arrow_up", u"up"}},
    {KeyChord::ArrowDown,
     kNone,
     vk::Down,
     {u"ARROW_DOWN", u"KEY_DOWN", u"DOWN"},
     {u"arrow_down", u"down"}},
    {KeyChord::PreviousSlide,
     kNone,
     vk::Left,
     {u"PREV", u"SKIP_BACKWARD", u"ARROW_LEFT", u"KEY_LEFT", u"LEFT"},
     {u"arrow_left", u"left"}},
    {KeyChord::NextSlide,
     kNone,
     vk::Right,
     {u"NEXT", u"SKIP_FORWARD", u"ARROW_RIGHT", u"KEY_RIGHT", u"RIGHT"},
     {u"arrow_right", u"right"}},
    {KeyChord::TaskView, kWin, vk::Tab, {u"TASKVIEW"}, {u"taskview", u"TASKVIEW"}},
    {KeyChord::ShowDesktop, kWin, 'D', {u"MIN"}, {u"minimize", u"MIN"}},
    {KeyChord::DesktopLeft,
     kControlWin,
     vk::Left,
     {u"DESKTOP_LEFT"},
     {u"desktop_left", u"DESKTOP_LEFT"}},
    {KeyChord::DesktopRight,
     kControlWin,
     vk::Right,
     {u"DESKTOP_RIGHT"},
     {u"desktop_right", u"DESKTOP_RIGHT"}},
}};

// The member pointer selects which column of names to search. The comparison is exact, including
// case: "close" is found for HTTP but not for datagrams, which list "CLOSE". Unused places are
// null and skipped, and the first match in table order wins.
std::optional<KeyChord> find(QStringView name,
                             const std::array<const char16_t*, kMaxNames> ChordEntry::*names) {
    for (const ChordEntry& entry : kChords)
        for (const char16_t* candidate : entry.*names)
            if (candidate && name == QStringView(candidate)) return entry.chord;
    return std::nullopt;
}

}  // namespace

ChordKeys chordKeys(KeyChord chord) {
    for (const ChordEntry& entry : kChords)
        if (entry.chord == chord) return {entry.modifiers, entry.key};
    // A chord without a table entry yields a value-initialised result.
    return {};
}

std::optional<KeyChord> datagramChord(QStringView name) {
    // An unknown name gives nullopt, which lets the caller tell it from a real chord.
    return find(name, &ChordEntry::datagramNames);
}

std::optional<KeyChord> httpChord(QStringView action) {
    return find(action, &ChordEntry::httpNames);
}

}  // namespace beamlet
