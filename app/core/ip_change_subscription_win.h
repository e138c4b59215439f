#pragma once

#include <memory>

namespace beamlet::win {

// The system's notifications of IPv4 interface and address changes. The callback runs on a
// thread of the system's, never on the caller's.
class IpChangeSubscription {
public:
    using Callback = void (*)(void* context);

    // Null when the system refuses either notification.
    static std::unique_ptr<IpChangeSubscription> start(Callback callback, void* context);
    // Returns once no callback runs any more.
    ~IpChangeSubscription();

    IpChangeSubscription(const IpChangeSubscription&) = delete;
    IpChangeSubscription& operator=(const IpChangeSubscription&) = delete;

    // Called by the system's callbacks.
    void notify() const;

private:
    IpChangeSubscription(Callback callback, void* context)
        : m_callback(callback), m_context(context) {}

    Callback m_callback;
    void* m_context;
    void* m_interfaceHandle = nullptr;
    void* m_addressHandle = nullptr;
};

}  // namespace beamlet::win
