#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace beamlet::http {

// Whether a request body keeps up with the minimum rate: it must bring at least `minRate` bytes
// per second, counted over each span of `window` that the server spends waiting for it. Only
// time spent waiting counts, not time spent writing what arrived (a slow disk holds the sender
// back, and that is not the sender's fault).
class BodyPace {
public:
    using Duration = std::chrono::steady_clock::duration;

    BodyPace(qint64 minRate, std::chrono::milliseconds window);

    void restart();  // a new body starts with a fresh span
    void arrived(qint64 bytes);
    void waited(Duration time);
    // How much longer the server may wait within the current span; zero or less means the body
    // is too slow. Nothing when there is no minimum rate.
    std::optional<Duration> waitLeft() const;

private:
    qint64 m_spanTarget;  // bytes that close a span
    std::chrono::milliseconds m_window;
    qint64 m_spanBytes = 0;
    Duration m_spanWaited{};
};

}  // namespace beamlet::http
