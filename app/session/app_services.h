#pragma once

#include "core/clipboard.h"
#include "core/folder_locator.h"
#include "core/local_address.h"
#include "core/notifier.h"
#include "remote/remote_control_hooks.h"

#include <QtGlobal>

#include <memory>

namespace beamlet {

// Everything the application asks of the outside world, gathered so that tests and headless mode
// can substitute parts of it.
struct AppServices {
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<FolderLocator> folders;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<NetworkEnvironment> network;
    std::shared_ptr<RemoteControlHooks> remote;
    quint16 httpPort = 8080;
    quint16 udpPort = 8081;
    bool openFirewall = true;  // tests switch the firewall command off

    // The real system: ports and route-probe target from BEAMLET_HTTP_PORT, BEAMLET_UDP_PORT and
    // BEAMLET_ROUTE_PROBE (host:port) when set. `notifier` is the caller's. `remote` is a
    // RemoteControl that trusts no sender; the caller replaces it with one given its filter.
    static AppServices system(std::shared_ptr<Notifier> notifier);
};

}  // namespace beamlet
