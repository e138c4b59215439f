/*
 * Gives each address a fixed window that opens with its first accepted entry and starts afresh
 * once it has run out, rather than sliding.
 */
#include "server/address_quota.h"

namespace beamlet {

namespace {

// Addresses remembered before those whose minute is over are dropped.
constexpr qsizetype kPruneAbove = 1024;

}  // namespace

AddressQuota::AddressQuota(int entries, qint64 bytes, std::chrono::milliseconds window)
    : m_entries(entries), m_bytes(bytes), m_window(window.count()) {
    m_clock.start();
}

bool AddressQuota::take(const QString& address, qint64 bytes) {
    const qint64 now = m_clock.elapsed();
    if (m_uses.size() > kPruneAbove) {
        m_uses.removeIf([&](const auto& use) { return now - use.value().windowStart >= m_window; });
    }
    Use& use = m_uses[address];
    if (use.entries == 0 || now - use.windowStart >= m_window) use = Use{now, 0, 0};
    // Refused entries count nothing, so a smaller one may still fit in the same window.
    if (use.entries + 1 > m_entries || use.bytes + bytes > m_bytes) return false;
    ++use.entries;
    use.bytes += bytes;
    return true;
}

}  // namespace beamlet
