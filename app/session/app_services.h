#pragma once

#include "core/clipboard.h"
#include "core/folder_locator.h"
#include "core/local_address.h"
#include "core/notifier.h"
#include "discovery/discovery.h"
#include "history/print_service.h"
#include "history/system_opener.h"
#include "remote/remote_control_hooks.h"
#include "remote/sender_filter.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace beamlet {

// Waits the program makes on its own; tests shorten them.
struct SessionTimings {
    std::chrono::milliseconds clipboardWatch{1000};  // between two clipboard checks
    std::chrono::milliseconds pairingRetry{500};     // before the second pairing attempt
    // Between two looks at the interfaces, where the system does not report their changes.
    std::chrono::milliseconds networkWatch{2000};
    // How long a transfer may make no progress: an upload this copy sends, and one it receives
    // (the partial file is then removed).
    std::chrono::milliseconds sendStall{std::chrono::hours(2)};
    std::chrono::milliseconds receiveStall{120'000};
};

// Everything the application asks of the outside world, gathered so that tests and headless mode
// can substitute parts of it.
struct AppServices {
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<FolderLocator> folders;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<NetworkEnvironment> network;
    // Opening received files and addresses, and printing them (the history screen).
    std::shared_ptr<SystemOpener> opener;
    std::shared_ptr<PrintService> printer;
    // Makes the remote control of a home screen, which obeys only senders the filter accepts.
    std::function<std::shared_ptr<RemoteControlHooks>(SenderFilter)> makeRemote;
    // This computer's host name: besides its addresses, the only name the server answers to.
    QString hostName;
    quint16 httpPort = 8080;
    quint16 udpPort = 8081;
    bool openFirewall = true;  // tests switch the firewall command off
    // Nearby devices on the local network; absent where the program may not announce itself
    // (tests that are not on a network of their own).
    std::optional<DiscoverySettings> discovery;
    SessionTimings timings;

    // The real system: ports and route-probe target from BEAMLET_HTTP_PORT, BEAMLET_UDP_PORT and
    // BEAMLET_ROUTE_PROBE (host:port) when set; discovery on BEAMLET_DISCOVERY_PORT, its expiry
    // from BEAMLET_DISCOVERY_EXPIRY_MS, and none at all with BEAMLET_DISCOVERY=off; the transfer
    // stall limits from BEAMLET_SEND_STALL_MS and BEAMLET_RECEIVE_STALL_MS. `notifier` is the
    // caller's.
    static AppServices system(std::shared_ptr<Notifier> notifier);
};

}  // namespace beamlet
