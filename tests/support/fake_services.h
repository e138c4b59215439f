#pragma once

#include "core/clipboard.h"
#include "core/folder_locator.h"
#include "core/local_address.h"
#include "core/notifier.h"
#include "session/app_services.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace beamlet::test {

// Keeps every notification shown, in order.
class RecordingNotifier : public Notifier {
public:
    void show(const Notification& notification) override { shown.append(notification); }
    void hideCurrent() override { ++hideCount; }

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

    QList<Notification> shown;
    int hideCount = 0;
};

class FakeFolderLocator : public FolderLocator {
public:
    FakeFolderLocator() = default;
    FakeFolderLocator(std::optional<QString> downloadsPath, QString documentsPath)
        : downloadsPath(std::move(downloadsPath)), documentsPath(std::move(documentsPath)) {}

    std::optional<QString> downloads() const override { return downloadsPath; }
    QString documents() const override { return documentsPath; }

    std::optional<QString> downloadsPath;
    QString documentsPath;
};

class InMemoryClipboard : public Clipboard {
public:
    QCoro::Task<std::optional<QString>> readText() override;
    QCoro::Task<> writeText(const QString& text) override;

    std::optional<QString> text;
    bool failWrites = false;  // writeText throws, as when another program holds the clipboard
    int readCount = 0;
    QStringList written;
};

// Interfaces and route-probe answer as the test sets them; never touches the real network.
class FakeNetworkEnvironment : public NetworkEnvironment {
public:
    QCoro::Task<QList<NetworkInterfaceInfo>> listInterfaces() override;
    QCoro::Task<std::optional<QString>> probeRouteAddress() override;

    QList<NetworkInterfaceInfo> interfaces;
    bool listingFails = false;
    std::optional<QString> routeAddress;  // nothing: the probe connection fails
    bool probeThrows = false;
    // Each listing waits this long on the event loop first, so callers can be caught mid-way.
    std::chrono::milliseconds listingDelay{0};
    int listCalls = 0;
    int probeCalls = 0;
};

// Services for a state under test, each fake reachable by its own type. Ports are 0 ("any free
// port"), the firewall command is off, and the network has no address at all, so nothing is
// announced beyond loopback.
struct TestServices {
    std::shared_ptr<RecordingNotifier> notifier;
    std::shared_ptr<FakeFolderLocator> folders;
    std::shared_ptr<InMemoryClipboard> clipboard;
    std::shared_ptr<FakeNetworkEnvironment> network;
    AppServices services;
};

// Downloads and Documents live under `baseDir` (HOME by default; combine with TempHome).
TestServices makeTestServices(const QString& baseDir = QString());

}  // namespace beamlet::test
