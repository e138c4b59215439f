#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace beamlet::http {

// Counts the open connections, in all and per peer address, against their caps. Shared by the
// server and its connections, which may outlive it.
struct ConnectionBook {
    int maxTotal = 0;
    int maxPerAddress = 0;
    int total = 0;
    QHash<QString, int> perAddress;
    std::function<void()> allClosed;  // called when the last open connection ends

    // Counts a new connection from `address` unless a cap is reached.
    bool admit(const QString& address) {
        if (total >= maxTotal) return false;
        int& fromAddress = perAddress[address];
        if (fromAddress >= maxPerAddress) return false;
        ++fromAddress;
        ++total;
        return true;
    }

    // Whether `address` stays within its own cap with one more connection.
    bool addressHasRoom(const QString& address) const {
        return perAddress.value(address) < maxPerAddress;
    }

    void release(const QString& address) {
        --total;
        const auto it = perAddress.find(address);
        if (it != perAddress.end() && --*it <= 0) perAddress.erase(it);
        if (total == 0 && allClosed) allClosed();
    }
};

}  // namespace beamlet::http
