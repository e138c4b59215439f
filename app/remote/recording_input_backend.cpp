/*
 * Stands in for a real input system by turning key, mouse and monitor calls into text lines, while
 * keeping just enough state to answer queries: a cursor position and a US key layout. Each
 * primitive passes checkAvailable() first, so an unavailable backend throws before it records or
 * moves anything. Cursor and layout queries leave no event.
 */
#include "remote/recording_input_backend.h"

namespace beamlet {

namespace {

// The shift bit sits in the high byte of a layout answer, above the virtual key in the low byte:
// 'A' is 0x100 | 0x41 = 0x141.
constexpr std::int16_t kShift = 0x100;

// A US layout: letters, digits, space, the punctuation of the main block, tab and enter.
QHash<char16_t, std::int16_t> usLayout() {
    QHash<char16_t, std::int16_t> keys;
    // Both cases share the capital's key code; 'c' gives 'A' + 2 = 0x43 without the shift bit.
    for (char16_t c = u'a'; c <= u'z'; ++c) keys.insert(c, std::int16_t('A' + (c - u'a')));
    for (char16_t c = u'A'; c <= u'Z'; ++c) keys.insert(c, std::int16_t(kShift | c));
    for (char16_t c = u'0'; c <= u'9'; ++c) keys.insert(c, std::int16_t(c));
    // The position in this string is the digit on the same key: '@' stands at 2, so it gets 0x100
    // | 0x32 = 0x132.
    const char16_t shiftedDigits[] = u")!@#$%^&*(";
    for (int i = 0; i < 10; ++i) keys.insert(shiftedDigits[i], std::int16_t(kShift | ('0' + i)));
    keys.insert(u' ', 0x20);
    keys.insert(u'\t', 0x09);
    keys.insert(u'\r', 0x0D);
    keys.insert(u'\n', 0x20D);  // Ctrl+Enter, as Windows answers for a line feed
    const struct {
        char16_t plain, shifted;
        std::int16_t vk;
    } oem[] = {{u';', u':', 0xBA},  {u'=', u'+', 0xBB}, {u',', u'<', 0xBC}, {u'-', u'_', 0xBD},
               {u'.', u'>', 0xBE},  {u'/', u'?', 0xBF}, {u'`', u'~', 0xC0}, {u'[', u'{', 0xDB},
               {u'\\', u'|', 0xDC}, {u']', u'}', 0xDD}, {u'\'', u'"', 0xDE}};
    for (const auto& k : oem) {
        keys.insert(k.plain, k.vk);
        keys.insert(k.shifted, std::int16_t(kShift | k.vk));
    }
    return keys;
}

}  // namespace

RecordingInputBackend::RecordingInputBackend() : m_keyScan(usLayout()) {}

void RecordingInputBackend::keybdEvent(std::uint8_t virtualKey, std::uint32_t flags) {
    checkAvailable();
    record(QStringLiteral("key %1 %2").arg(virtualKey).arg(flags));
}

void RecordingInputBackend::mouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t data) {
    checkAvailable();
    record(QStringLiteral("mouse %1 %2 %3").arg(flags).arg(dx).arg(data));
    // Without the Move flag dx is still recorded, but the cursor stays put.
    if (flags & mouseflag::Move) m_cursor.x += dx;
}

bool RecordingInputBackend::setCursorPos(std::int32_t x, std::int32_t y) {
    checkAvailable();
    record(QStringLiteral("setpos %1 %2").arg(x).arg(y));
    m_cursor = {x, y};
    return true;
}

bool RecordingInputBackend::getCursorPos(CursorPoint& point) {
    checkAvailable();
    if (m_cursorReadFails) return false;
    point = m_cursor;
    return true;
}

std::int32_t RecordingInputBackend::postMonitorPower(std::intptr_t lParam) {
    checkAvailable();
    record(QStringLiteral("power %1").arg(qint64(lParam)));
    return 1;
}

std::int16_t RecordingInputBackend::vkKeyScan(char16_t unit) {
    checkAvailable();
    return m_keyScan.value(unit, -1);
}

QStringList RecordingInputBackend::takeEvents() {
    QStringList events;
    events.swap(m_events);
    return events;
}

void RecordingInputBackend::record(QString event) {
    // Dropping the oldest event before appending keeps the list from ever exceeding kMaxEvents.
    if (m_events.size() >= kMaxEvents) m_events.removeFirst();
    m_events.append(std::move(event));
}

void RecordingInputBackend::checkAvailable() const {
    if (m_unavailable) throw InputUnavailable("input backend unavailable");
}

}  // namespace beamlet
