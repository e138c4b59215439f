/*
 * Carries out Windows-style input calls on an X display, mostly as XTest events. A virtual key is
 * turned into a keysym and then a keycode. Typing a character takes two steps that share state:
 * vkKeyScan picks and stores a keycode, and keybdEvent with the private key it returned presses or
 * releases that keycode. Keysyms that the keyboard map lacks are put on spare keycodes, which are
 * collected at construction and emptied at destruction.
 */
#include "remote/input_backend_x11.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "remote/x11_api.h"

namespace beamlet {

namespace {

// Virtual keys private to this backend, between vkKeyScan and the keybdEvent calls that follow
// it: "the key vkKeyScan just chose" and "no key at all" (half of a surrogate pair).
constexpr std::uint8_t kCharVk = 0xE8;
// keysymForVk has no case for this value, so keybdEvent sends nothing for it.
constexpr std::uint8_t kNoneVk = 0x07;

constexpr int kMaxNotchesPerEvent = 50;
constexpr std::size_t kMaxSpareKeycodes = 16;

KeySym keysymForVk(std::uint8_t key) {
    // Letters give the lower-case keysym, because Shift arrives as a key event of its own.
    if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
    if (key >= '0' && key <= '9') return XK_0 + (key - '0');
    // The function keysyms are consecutive: 112 is F1, 115 gives XK_F1 + 3 = F4, and 135 is F24.
    if (key >= 112 && key <= 135) return XK_F1 + (key - 112);
    switch (key) {
        case 8:
            return XK_BackSpace;
        case 9:
            return XK_Tab;
        case 13:
            return XK_Return;
        case 16:
        case 160:
            return XK_Shift_L;
        case 161:
            return XK_Shift_R;
        case 17:
        case 162:
            return XK_Control_L;
        case 163:
            return XK_Control_R;
        case 18:
        case 164:
            return XK_Alt_L;
        case 165:
            return XK_Alt_R;
        case 20:
            return XK_Caps_Lock;
        case 27:
            return XK_Escape;
        case 32:
            return XK_space;
        case 33:
            return XK_Prior;
        case 34:
            return XK_Next;
        case 35:
            return XK_End;
        case 36:
            return XK_Home;
        case 37:
            return XK_Left;
        case 38:
            return XK_Up;
        case 39:
            return XK_Right;
        case 40:
            return XK_Down;
        case 44:
            return XK_Print;
        case 45:
            return XK_Insert;
        case 46:
            return XK_Delete;
        case 91:
            return XK_Super_L;
        case 92:
            return XK_Super_R;
        case 93:
            return XK_Menu;
        case 173:
            return XF86XK_AudioMute;
        case 174:
            return XF86XK_AudioLowerVolume;
        case 175:
            return XF86XK_AudioRaiseVolume;
        case 176:
            return XF86XK_AudioNext;
        case 177:
            return XF86XK_AudioPrev;
        case 178:
            return XF86XK_AudioStop;
        case 179:
            return XF86XK_AudioPlay;
        case 0xBA:
            return XK_semicolon;
        case 0xBB:
            return XK_equal;
        case 0xBC:
            return XK_comma;
        case 0xBD:
            return XK_minus;
        case 0xBE:
            return XK_period;
        case 0xBF:
            return XK_slash;
        case 0xC0:
            return XK_grave;
        case 0xDB:
            return XK_bracketleft;
        case 0xDC:
            return XK_backslash;
        case 0xDD:
            return XK_bracketright;
        case 0xDE:
            return XK_apostrophe;
        default:
            return NoSymbol;
    }
}

KeySym keysymForChar(char32_t c) {
    switch (c) {
        case 0x08:
            return XK_BackSpace;
        case 0x09:
            return XK_Tab;
        case 0x0A:
        case 0x0D:
            return XK_Return;
        case 0x1B:
            return XK_Escape;
        case 0x7F:
            return XK_Delete;
        default:
            break;
    }
    // The control characters not handled above have no key to press.
    if (c < 0x20 || (c >= 0x80 && c < 0xA0)) return NoSymbol;
    if (c <= 0xFF) return KeySym(c);  // Latin-1 keysyms are the code points
    // For example, U+20AC becomes 0x010020AC.
    return 0x01000000 | KeySym(c);    // the Unicode keysym range
}

// Each call waits for the server to have carried it out, so that whatever looks next, on any
// connection, sees its effect. Inside a batch (a typed text) the key events go out together and
// the wait happens once at its end, with the keyboard map read once for the whole batch.
class X11InputBackend : public InputBackend {
public:
    // Takes over the display connection, which the destructor closes. The Api is kept by reference
    // and must outlive the backend.
    X11InputBackend(const x11::Api& x, Display* display) : x(x), m_display(display) {
        m_root = x.XDefaultRootWindow(display);
        findSpareKeycodes();
    }

    ~X11InputBackend() override {
        // Give the borrowed keycodes back their empty mapping.
        for (const auto& [keycode, keysym] : m_borrowed) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            x.XChangeKeyboardMapping(m_display, keycode, 2, none, 1);
        }
        x.XSync(m_display, False);
        x.XCloseDisplay(m_display);
    }

    void keybdEvent(std::uint8_t key, std::uint32_t flags) override {
        KeyCode keycode = 0;
        if (key == kCharVk) {
            // This is the keycode of the last successful vkKeyScan, so both the press and the
            // release of a character have to come before the next character is scanned.
            keycode = m_charKeycode;
        } else if (const KeySym sym = keysymForVk(key)) {
            keycode = keycodeFor(sym);
        }
        // Zero is no valid keycode: an unknown virtual key, or one that finds no spare keycode, is
        // dropped silently.
        if (!keycode) return;
        // Only the Up bit matters here. Extended (1) is still a press and ExtendedUp (3) a
        // release, since the keysym already identifies the key.
        x.XTestFakeKeyEvent(m_display, keycode, (flags & keyflag::Up) ? False : True, CurrentTime);
        if (!m_batch) x.XSync(m_display, False);
    }

    void beginBatch() override { m_batch = true; }

    void endBatch() override {
        m_batch = false;
        // Dropping the map makes the next batch read it afresh, so a layout changed in between is
        // noticed.
        m_map.clear();
        x.XSync(m_display, False);
    }

    void mouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t data) override {
        // Motion goes first and each press goes before its release, so a call that combines flags
        // moves the pointer and then clicks at the new place. Vertical motion is always 0.
        if (flags & mouseflag::Move) x.XTestFakeRelativeMotionEvent(m_display, dx, 0, CurrentTime);
        if (flags & mouseflag::LeftDown) button(1, true);
        if (flags & mouseflag::LeftUp) button(1, false);
        if (flags & mouseflag::RightDown) button(3, true);
        if (flags & mouseflag::RightUp) button(3, false);
        // X reports wheel notches as button clicks: 4 is up, 5 down, 6 left and 7 right. Positive
        // amounts therefore mean up and right.
        if (flags & mouseflag::Wheel) wheel(data, m_wheelRemainder, 4, 5);
        if (flags & mouseflag::HWheel) wheel(data, m_hWheelRemainder, 7, 6);
        x.XSync(m_display, False);
    }

    bool setCursorPos(std::int32_t px, std::int32_t py) override {
        // Screen -1 stands for the screen the pointer is currently on.
        x.XTestFakeMotionEvent(m_display, -1, px, py, CurrentTime);
        x.XSync(m_display, False);
        return true;
    }

    bool getCursorPos(CursorPoint& point) override {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        // The query answers False when the pointer is on a different screen from m_root.
        if (!x.XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &winX, &winY, &mask))
            return false;
        point = {rootX, rootY};
        return true;
    }

    std::int32_t postMonitorPower(std::intptr_t lParam) override {
        int event = 0, error = 0;
        // Zero tells the caller that nothing was posted, here because the display has no power
        // management.
        if (!x.DPMSQueryExtension(m_display, &event, &error) || !x.DPMSCapable(m_display)) return 0;
        CARD16 level = 0;
        BOOL enabled = False;
        x.DPMSInfo(m_display, &level, &enabled);
        if (lParam == kMonitorOff) {
            // Forcing a level needs DPMS on; switch it back off when the screen comes back.
            if (!enabled) {
                x.DPMSEnable(m_display);
                m_enabledDpms = true;
            }
            x.DPMSForceLevel(m_display, DPMSModeOff);
        } else {
            // Every argument other than kMonitorOff lands here. If DPMS was off at first, the off
            // call enabled it and set m_enabledDpms; this call then forces the screen on and
            // disables DPMS again, restoring the earlier setting.
            if (enabled) x.DPMSForceLevel(m_display, DPMSModeOn);
            if (m_enabledDpms) {
                x.DPMSDisable(m_display);
                m_enabledDpms = false;
            }
        }
        x.XSync(m_display, False);
        return 1;
    }

    std::int16_t vkKeyScan(char16_t unit) override {
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The first half of a pair types nothing; it is kept until the second half completes
            // the character.
            m_highSurrogate = unit;
            return kNoneVk;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!m_highSurrogate) return kNoneVk;
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
        }
        // Any unit that gets this far uses up or discards the stored half, so it cannot pair with
        // a later low surrogate.
        m_highSurrogate = 0;
        const KeySym sym = keysymForChar(c);
        if (sym == NoSymbol) return kNoneVk;

        bool shift = false;
        KeyCode keycode = x.XKeysymToKeycode(m_display, sym);
        if (keycode) {
            // Only the plain and the shifted level are reachable with the modifiers we press.
            const int level = levelOf(keycode, sym);
            if (level == 0 || level == 1) {
                shift = level == 1;
            } else {
                keycode = 0;
            }
        }
        // This also serves keysyms that exist only on a higher level, such as one behind AltGr. A
        // borrowed keycode holds the keysym on both levels, so shift stays false.
        if (!keycode) keycode = borrowKeycode(sym);
        if (!keycode) return kNoneVk;
        m_charKeycode = keycode;
        // The high byte carries the Shift state. With 'A' on the shifted level the answer is
        // 0x1E8; with 'a' on the plain level it is 0xE8.
        return std::int16_t((shift ? 0x100 : 0) | kCharVk);
    }

private:
    void button(unsigned int number, bool down) {
        x.XTestFakeButtonEvent(m_display, number, down ? True : False, CurrentTime);
    }

    // Raw wheel units, 120 to a notch; the rest waits for the next event.
    void wheel(std::int32_t data, std::int64_t& remainder, unsigned int positive,
               unsigned int negative) {
        // Small movements add up across calls: 100 and then 50 make 150, which sends one notch and
        // keeps 30. Division truncates toward zero, so -150 sends one notch the other way and
        // keeps -30.
        remainder += data;
        const std::int64_t notches = remainder / kWheelDelta;
        remainder -= notches * kWheelDelta;
        const unsigned int number = notches > 0 ? positive : negative;
        // The remainder has already been reduced by all the notches, so those above the cap are
        // dropped rather than sent later: 12000 units are 100 notches but give 50 clicks.
        const std::int64_t count = std::min<std::int64_t>(std::llabs(notches), kMaxNotchesPerEvent);
        for (std::int64_t i = 0; i < count; ++i) {
            button(number, true);
            button(number, false);
        }
    }

    // Which of the keycode's first two levels holds `sym`: 0, 1, or -1 for neither.
    int levelOf(KeyCode keycode, KeySym sym) {
        // During a batch the level comes from the cached map, which saves a server round trip per
        // character.
        if (m_batch) {
            if (m_map.empty()) loadMap();
            const int row = int(keycode) - m_mapMin;
            // Rejects keycodes outside the map, and also the placeholder that loadMap leaves after
            // a failed read, where m_mapPerCode is 0.
            if (row < 0 || m_mapPerCode <= 0 || std::size_t(row + 1) * m_mapPerCode > m_map.size())
                return -1;
            const KeySym* syms = m_map.data() + std::size_t(row) * m_mapPerCode;
            if (syms[0] == sym) return 0;
            if (m_mapPerCode > 1 && syms[1] == sym) return 1;
            return -1;
        }
        int perCode = 0;
        KeySym* syms = x.XGetKeyboardMapping(m_display, keycode, 1, &perCode);
        int level = -1;
        if (syms && perCode > 0 && syms[0] == sym) {
            level = 0;
        } else if (syms && perCode > 1 && syms[1] == sym) {
            level = 1;
        }
        if (syms) x.XFree(syms);
        return level;
    }

    void loadMap() {
        int min = 0, max = 0;
        x.XDisplayKeycodes(m_display, &min, &max);
        int perCode = 0;
        KeySym* syms = x.XGetKeyboardMapping(m_display, KeyCode(min), max - min + 1, &perCode);
        m_mapMin = min;
        m_mapPerCode = syms ? perCode : 0;
        if (syms) {
            m_map.assign(syms, syms + std::size_t(max - min + 1) * std::size_t(perCode));
            x.XFree(syms);
        }
        // An empty m_map means "not read yet", so one placeholder entry marks a failed read as
        // done.
        if (m_map.empty()) m_map.push_back(NoSymbol);  // loaded, if empty
    }

    KeyCode keycodeFor(KeySym sym) {
        if (const KeyCode keycode = x.XKeysymToKeycode(m_display, sym)) return keycode;
        return borrowKeycode(sym);
    }

    void findSpareKeycodes() {
        int min = 0, max = 0;
        x.XDisplayKeycodes(m_display, &min, &max);
        int perCode = 0;
        KeySym* syms = x.XGetKeyboardMapping(m_display, KeyCode(min), max - min + 1, &perCode);
        // Without a map there are no spares, and borrowKeycode then answers 0 for every keysym.
        if (!syms) return;
        // From the top: low keycodes are the ones real keyboards send.
        for (int code = max; code >= min && m_spare.size() < kMaxSpareKeycodes; --code) {
            const KeySym* row = syms + (code - min) * perCode;
            // A keycode counts as spare only if all its levels are empty; one with just an upper
            // level in use is left alone.
            if (std::all_of(row, row + perCode, [](KeySym s) { return s == NoSymbol; }))
                m_spare.push_back(KeyCode(code));
        }
        x.XFree(syms);
    }

    // Maps a spare keycode to the keysym on both levels. The mapping stays until the backend
    // closes, so a client that reads it late still sees the right character; the oldest one is
    // reused when all spares are taken.
    KeyCode borrowKeycode(KeySym sym) {
        // A keysym that is already mapped keeps its keycode, so repeated characters use up no
        // further spares.
        for (const auto& [keycode, mapped] : m_borrowed)
            if (mapped == sym) return keycode;
        if (m_spare.empty()) return 0;
        const KeyCode keycode = m_spare[m_nextSpare];
        m_nextSpare = (m_nextSpare + 1) % m_spare.size();
        // The reused keycode's old entry has to go, or a later search for the old keysym would
        // return a keycode that now types something else. With 16 spares, the 17th different
        // keysym takes over the first one's keycode.
        std::erase_if(m_borrowed, [keycode](const auto& entry) { return entry.first == keycode; });
        KeySym both[2] = {sym, sym};
        x.XChangeKeyboardMapping(m_display, keycode, 2, both, 1);
        x.XSync(m_display, False);
        m_map.clear();  // read again when next needed
        m_borrowed.emplace_back(keycode, sym);
        return keycode;
    }

    const x11::Api& x;
    Display* m_display;
    Window m_root = 0;
    // Stays 0 until a scan finds a key.
    KeyCode m_charKeycode = 0;
    // The high surrogate waiting for its low half, or 0 for none.
    char16_t m_highSurrogate = 0;
    // Signed amounts smaller than one notch, kept apart for each axis so that they do not mix.
    std::int64_t m_wheelRemainder = 0;
    std::int64_t m_hWheelRemainder = 0;
    // True while DPMS is on only because postMonitorPower enabled it.
    bool m_enabledDpms = false;
    bool m_batch = false;
    // The keyboard map during a batch: m_mapPerCode keysyms per keycode from m_mapMin on.
    std::vector<KeySym> m_map;
    int m_mapMin = 0;
    int m_mapPerCode = 0;
    std::vector<KeyCode> m_spare;
    // Index of the spare to hand out next; once all are taken, it is the one mapped longest ago.
    std::size_t m_nextSpare = 0;
    // Holds at most one entry per keycode; the destructor clears the mapping of each.
    std::vector<std::pair<KeyCode, KeySym>> m_borrowed;
};

}  // namespace

std::unique_ptr<InputBackend> createX11InputBackend(const std::string& displayName) {
    const x11::Api* x = x11::api();
    if (!x) return nullptr;
    Display* display = x->XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!x->XTestQueryExtension(display, &event, &error, &major, &minor)) {
        // No backend owns the connection yet, so it has to be closed here.
        x->XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11InputBackend>(*x, display);
}

}  // namespace beamlet
