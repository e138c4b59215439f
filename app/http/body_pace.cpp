/*
 * Measures a body's pace in spans that end once enough bytes arrive, each starting again from
 * zero.
 */
#include "http/body_pace.h"

namespace beamlet::http {

// For example, 1000 bytes per second over 60000 ms makes a target of 60000 bytes.
BodyPace::BodyPace(qint64 minRate, std::chrono::milliseconds window)
    : m_spanTarget(minRate * window.count() / 1000), m_window(window) {}

void BodyPace::restart() {
    m_spanBytes = 0;
    m_spanWaited = {};
}

void BodyPace::arrived(qint64 bytes) {
    m_spanBytes += bytes;
    if (m_spanBytes >= m_spanTarget) restart();  // this span is done: the next one starts
}

void BodyPace::waited(Duration time) {
    m_spanWaited += time;
}

std::optional<BodyPace::Duration> BodyPace::waitLeft() const {
    if (m_spanTarget <= 0) return std::nullopt;
    return m_window - m_spanWaited;
}

}  // namespace beamlet::http
