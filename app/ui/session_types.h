/*
 * Registers nine existing C++ classes with QML through wrapper structs that have no data or
 * behaviour of their own. The full headers are included because registering a foreign type needs
 * its complete definition, not a forward declaration. Another class would need its header here and
 * a wrapper of the same shape.
 */
#pragma once

#include "core/device_registry.h"
#include "core/pairing_requests.h"
#include "discovery/nearby_devices.h"
#include "history/history_list.h"
#include "history/history_model.h"
#include "history/history_screen_state.h"
#include "session/home_screen_state.h"
#include "session/notification_feed.h"
#include "session/prompt_broker.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

// The program's objects the window binds to, known to QML by name (for typed properties and
// their enumerations). The program makes them; QML never creates one.

namespace beamlet::ui {

// QML_FOREIGN makes the registration apply to the named class instead of this wrapper, and the
// named element gives QML the name without the Foreign suffix. Trying to create the type in QML
// fails with the string below as the error.
struct HomeScreenStateForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::HomeScreenState)
    QML_NAMED_ELEMENT(HomeScreenState)
    QML_UNCREATABLE("The program makes the home screen's state.")
};

// The type of the object that createHomeWindow passes as `notifications`.
struct NotificationFeedForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::NotificationFeed)
    QML_NAMED_ELEMENT(NotificationFeed)
    QML_UNCREATABLE("The program makes the notification feed.")
};

struct PromptBrokerForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::PromptBroker)
    QML_NAMED_ELEMENT(PromptBroker)
    QML_UNCREATABLE("The program makes the prompt broker.")
};

// Not one of the objects createHomeWindow passes to the window directly.
struct DeviceRegistryForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::DeviceRegistry)
    QML_NAMED_ELEMENT(DeviceRegistry)
    QML_UNCREATABLE("The home screen's state owns the device list.")
};

struct PairingRequestsForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::PairingRequests)
    QML_NAMED_ELEMENT(PairingRequests)
    QML_UNCREATABLE("The home screen's state owns the pairing requests.")
};

struct HistoryListForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::HistoryList)
    QML_NAMED_ELEMENT(HistoryList)
    QML_UNCREATABLE("The home screen's state owns the history.")
};

struct HistoryScreenStateForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::HistoryScreenState)
    QML_NAMED_ELEMENT(HistoryScreenState)
    QML_UNCREATABLE("The home screen's state makes the history screen's state.")
};

struct HistoryModelForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::HistoryModel)
    QML_NAMED_ELEMENT(HistoryModel)
    QML_UNCREATABLE("The history screen's state owns its rows.")
};

struct NearbyDevicesForeign {
    Q_GADGET
    QML_FOREIGN(beamlet::NearbyDevices)
    QML_NAMED_ELEMENT(NearbyDevices)
    QML_UNCREATABLE("Discovery owns the list of nearby devices.")
};

}  // namespace beamlet::ui
