/*
 * Turns one line of remote text into calls on the mouse controller. runRemoteCommand() splits the
 * line, tries the name as a fixed key chord, and only then looks it up in a table of small
 * actions, which parse their own arguments. A number that cannot be read does not make a command
 * fail: a decimal becomes 0, and an integer makes the action skip its call. Actions that count as
 * taps tell the listener after the controller has acted.
 */
#include "remote/remote_commands.h"

#include "remote/key_chords.h"
#include "remote/mouse_controller.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace beamlet {

// Only the first comma separates, so later ones stay in the argument: "M,3.5,-1.25" gives "M" and
// "3.5,-1.25", and "K,," gives "K" and ",", which lets a comma be sent as a character.
DatagramCommand splitDatagram(QStringView text) {
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) return {text, {}};
    return {text.left(comma), text.mid(comma + 1)};
}

double readDecimal(QStringView text) {
    bool ok = false;
    // The conversion uses the C locale whatever the system's language, so the decimal separator is
    // a dot.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Checks the characters before converting, so " -40 " gives -40 while "3.5" and "4x" give nothing.
std::optional<int> readInteger(QStringView text) {
    const QStringView trimmed = text.trimmed();
    // A sign at most, then ASCII digits only.
    const QStringView digits =
        trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? trimmed.mid(1) : trimmed;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // The empty test is needed because all_of() is true for an empty range; it stops an empty
    // argument or a lone sign.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok) return std::nullopt;  // beyond 64 bits: not a number we can read
    // Clamping keeps the cast from wrapping: "3000000000" becomes 2147483647.
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

namespace {

struct Context {
    QStringView argument;
    MouseController& controller;
    TapListener& taps;
};

using Action = void (*)(const Context&);

// Name to action. Names are exact: case matters and nothing is trimmed. The keys view string
// literals, so a lookup needs no QString.
const QHash<QStringView, Action>& commandTable() {
    // Built once, on the first call. The literals last as long as the program, so the keys cannot
    // dangle.
    static const QHash<QStringView, Action> table = [] {
        QHash<QStringView, Action> t;
        const auto add = [&t](std::initializer_list<const char16_t*> names, Action action) {
            for (const char16_t* name : names) t.insert(QStringView(name), action);
        };
        add({u"M"}, [](const Context& c) {
            // A pointer motion commits any window or tab switch in progress.
            c.controller.releaseHoldKeys();
            // The first two comma-separated pieces; any further ones are ignored.
            const qsizetype comma = c.argument.indexOf(u',');
            // A motion needs both distances: "M,5" moves nothing, though the held keys have been
            // released by then.
            if (comma < 0) return;
            const QStringView rest = c.argument.mid(comma + 1);
            // With no further comma indexOf() gives -1, for which left() returns the whole view.
            // So "3.5,-1.25" moves by 3.5 and -1.25, and "1,2,9" by 1 and 2.
            c.controller.moveBy(readDecimal(c.argument.left(comma)),
                                readDecimal(rest.left(rest.indexOf(u','))));
        });
        add({u"S"}, [](const Context& c) { c.controller.scroll(readDecimal(c.argument)); });
        add({u"Z"}, [](const Context& c) { c.controller.zoom(readDecimal(c.argument)); });
        add({u"Z_END"}, [](const Context& c) { c.controller.endZoom(); });
        add({u"HS"},
            [](const Context& c) { c.controller.scrollHorizontal(readDecimal(c.argument)); });
        // The argument is handed over untrimmed, so "K, " passes a space.
        add({u"K"}, [](const Context& c) { c.controller.typeChar(c.argument.toString()); });
        add({u"ALT_TAB"}, [](const Context& c) { c.controller.altTab(false); });
        add({u"ALT_TAB_PREV"}, [](const Context& c) { c.controller.altTab(true); });
        add({u"CTRL_TAB"}, [](const Context& c) { c.controller.ctrlTab(false); });
        add({u"CTRL_TAB_PREV"}, [](const Context& c) { c.controller.ctrlTab(true); });
        add({u"RELEASE_KEYS"}, [](const Context& c) { c.controller.releaseHoldKeys(); });
        add({u"LDOWN"}, [](const Context& c) { c.controller.leftDown(); });
        add({u"LUP"}, [](const Context& c) {
            // The release comes first because the listener looks for the focus the tap may have
            // moved; if leftUp() throws, no tap is reported.
            c.controller.leftUp();
            c.taps.tapped();
        });
        add({u"RDOWN"}, [](const Context& c) { c.controller.rightDown(); });
        add({u"RUP"}, [](const Context& c) { c.controller.rightUp(); });
        add({u"MEDIA_PLAY"}, [](const Context& c) { c.controller.mediaPlayPause(); });
        add({u"VOL_UP"}, [](const Context& c) { c.controller.volumeUp(); });
        add({u"VOL_DOWN"}, [](const Context& c) { c.controller.volumeDown(); });
        add({u"MUTE"}, [](const Context& c) { c.controller.mute(); });
        add({u"VOLUME_SET"}, [](const Context& c) {
            // An unreadable level leaves the volume alone; falling back to 0, as the decimals do,
            // would set it to 0.
            if (const auto level = readInteger(c.argument)) c.controller.setVolume(*level);
        });
        add({u"MEDIA_NEXT"}, [](const Context& c) { c.controller.mediaNextTrack(); });
        add({u"MEDIA_PREV"}, [](const Context& c) { c.controller.mediaPrevTrack(); });
        add({u"CL"}, [](const Context& c) {
            c.controller.click();
            c.taps.tapped();
        });
        add({u"CR"}, [](const Context& c) { c.controller.rightClick(); });
        add({u"SCREEN_TOGGLE"}, [](const Context& c) { c.controller.toggleScreenSleep(); });
        add({u"SCREEN_OFF"}, [](const Context& c) { c.controller.turnScreenOff(); });
        add({u"SCREEN_ON"}, [](const Context& c) { c.controller.turnScreenOn(); });
        add({u"BRIGHTNESS_SET"}, [](const Context& c) {
            if (const auto level = readInteger(c.argument)) c.controller.setBrightness(*level);
        });
        add({u"BRIGHTNESS_UP"}, [](const Context& c) { c.controller.brightnessUp(); });
        add({u"BRIGHTNESS_DOWN"}, [](const Context& c) { c.controller.brightnessDown(); });
        return t;
    }();
    return table;
}

}  // namespace

bool runRemoteCommand(QStringView text, MouseController& controller, TapListener& taps) {
    const DatagramCommand command = splitDatagram(text);
    // The fixed key presses are named in their own table, shared with the /mouse actions.
    if (const std::optional<KeyChord> chord = datagramChord(command.name)) {
        // A chord name wins over an equal name in the action table, and any argument after it is
        // ignored.
        controller.pressChord(*chord);
        return true;
    }
    // For an unknown name value() returns a null function pointer, which the next line turns into
    // false.
    const Action action = commandTable().value(command.name);
    if (!action) return false;
    action(Context{command.argument, controller, taps});
    return true;
}

}  // namespace beamlet
