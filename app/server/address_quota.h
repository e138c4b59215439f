#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <chrono>

namespace beamlet {

// What one address may add to the history per minute: a number of entries and of bytes of
// text. A peer that sends more is refused until its minute is over, so no one on the network
// can make the history (and the memory it takes) grow without bound.
class AddressQuota {
public:
    static constexpr int kEntriesPerWindow = 120;
    static constexpr qint64 kBytesPerWindow = 4 * 1024 * 1024;

    explicit AddressQuota(int entries = kEntriesPerWindow, qint64 bytes = kBytesPerWindow,
                          std::chrono::milliseconds window = std::chrono::minutes(1));

    // Counts one entry of `bytes` from `address` when the address has room for it; answers
    // whether it had.
    bool take(const QString& address, qint64 bytes);

private:
    struct Use {
        qint64 windowStart = 0;
        int entries = 0;
        qint64 bytes = 0;
    };

    int m_entries;
    qint64 m_bytes;
    qint64 m_window;
    QElapsedTimer m_clock;
    QHash<QString, Use> m_uses;
};

}  // namespace beamlet
