#include "fake_services.h"

#include <QCoro/QCoroTimer>
#include <QDir>

#include <stdexcept>

namespace beamlet::test {

QStringList RecordingNotifier::texts() const {
    QStringList result;
    for (const Notification& notification : shown) result.append(notification.text);
    return result;
}

QCoro::Task<std::optional<QString>> InMemoryClipboard::readText() {
    ++readCount;
    // Copies spelled out: GCC 12 moves from a data member named in a co_return.
    co_return std::optional<QString>(text);
}

QCoro::Task<> InMemoryClipboard::writeText(const QString& value) {
    // Thrown before anything is recorded, so a failed write leaves both `text` and `written` as
    // they were.
    if (failWrites) throw std::runtime_error("Clipboard is not available");
    written.append(value);
    text = value;
    co_return;
}

QCoro::Task<QList<NetworkInterfaceInfo>> FakeNetworkEnvironment::listInterfaces() {
    // Counted before the delay and the failure, so listings that are still waiting or that throw
    // are included.
    ++listCalls;
    if (listingDelay.count() > 0) co_await QCoro::sleepFor(listingDelay);
    // Checked after the delay, so a test can change the outcome, or `interfaces`, while a listing
    // is still waiting.
    if (listingFails) throw std::runtime_error("Interface listing failed");
    co_return QList<NetworkInterfaceInfo>(interfaces);
}

QCoro::Task<std::optional<QString>> FakeNetworkEnvironment::probeRouteAddress() {
    ++probeCalls;
    if (probeThrows) throw std::runtime_error("Probe failed");
    co_return std::optional<QString>(routeAddress);
}

TestServices makeTestServices(const QString& baseDir) {
    // The home folder is looked up at this moment, so a temporary HOME must be in place before the
    // call.
    const QString base = baseDir.isEmpty() ? QDir::homePath() : baseDir;
    TestServices result;
    result.notifier = std::make_shared<RecordingNotifier>();
    result.folders = std::make_shared<FakeFolderLocator>(base + QStringLiteral("/Downloads"),
                                                         base + QStringLiteral("/Documents"));
    result.clipboard = std::make_shared<InMemoryClipboard>();
    result.network = std::make_shared<FakeNetworkEnvironment>();

    AppServices& services = result.services;
    // The services share the same objects as the typed pointers, so a field changed later through
    // `result.clipboard` is seen by the state as well.
    services.notifier = result.notifier;
    services.folders = result.folders;
    services.clipboard = result.clipboard;
    services.network = result.network;
    // No remote control: "/mouse" refuses everyone and datagrams are not read.
    services.makeRemote = nullptr;
    services.httpPort = 0;
    services.udpPort = 0;
    services.openFirewall = false;
    return result;
}

}  // namespace beamlet::test
