#include "core/ip_change_subscription_win.h"
#include "core/network_change.h"

#include <QMetaObject>

namespace beamlet {

namespace {

// The system's notifications, handed over to the event loop of the thread that made this.
class WindowsChangeNotifier final : public NetworkChangeNotifier {
public:
    bool subscribe() {
        m_subscription = win::IpChangeSubscription::start(
            [](void* self) {
                // Queued: a notification posted to a notifier deleted meanwhile is dropped
                // with it, and the subscription ends before the notifier does.
                QMetaObject::invokeMethod(static_cast<WindowsChangeNotifier*>(self),
                                          &WindowsChangeNotifier::changed, Qt::QueuedConnection);
            },
            this);
        return m_subscription != nullptr;
    }

    ~WindowsChangeNotifier() override { m_subscription.reset(); }

private:
    std::unique_ptr<win::IpChangeSubscription> m_subscription;
};

}  // namespace

std::unique_ptr<NetworkChangeNotifier> NetworkChangeNotifier::create() {
    auto notifier = std::make_unique<WindowsChangeNotifier>();
    if (!notifier->subscribe()) return nullptr;
    return notifier;
}

}  // namespace beamlet
