#pragma once

#include "remote/input_backend.h"

#include <QHash>
#include <QStringList>

namespace beamlet {

// Keeps the input it is given instead of sending it anywhere: the backend of the tests, and the
// stand-in when this machine has no input system we can drive. Events read as short lines:
// "key <vk> <flags>", "mouse <flags> <dx> <data>", "setpos <x> <y>", "power <lParam>".
class RecordingInputBackend : public InputBackend {
public:
    // Holds at most this many events; older ones are dropped, so a long run stays small.
    static constexpr qsizetype kMaxEvents = 10000;

    RecordingInputBackend();

    void keybdEvent(std::uint8_t virtualKey, std::uint32_t flags) override;
    void mouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t data) override;
    bool setCursorPos(std::int32_t x, std::int32_t y) override;
    bool getCursorPos(CursorPoint& point) override;
    std::int32_t postMonitorPower(std::intptr_t lParam) override;
    std::int16_t vkKeyScan(char16_t unit) override;

    const QStringList& events() const { return m_events; }
    // The events so far, and forgets them.
    QStringList takeEvents();

    CursorPoint cursor() const { return m_cursor; }
    void setCursor(CursorPoint point) { m_cursor = point; }
    // When set, reading the cursor fails (and leaves the point as it was).
    void setCursorReadFails(bool fails) { m_cursorReadFails = fails; }
    // When set, every primitive throws InputUnavailable, as a missing system library would.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    // Overrides the layout answer for one code unit (-1: no key on the layout).
    void setKeyScan(char16_t unit, std::int16_t answer) { m_keyScan.insert(unit, answer); }

private:
    void record(QString event);
    void checkAvailable() const;

    QStringList m_events;
    CursorPoint m_cursor;
    bool m_cursorReadFails = false;
    bool m_unavailable = false;
    QHash<char16_t, std::int16_t> m_keyScan;
};

}  // namespace beamlet
