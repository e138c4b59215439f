#include "core/ip_change_subscription_win.h"

// In this order: the IP helper declares the change notifications only after the socket types.
// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

namespace beamlet::win {

namespace {

VOID NETIOAPI_API_ interfaceChanged(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
    const auto* subscription = static_cast<const IpChangeSubscription*>(context);
    subscription->notify();
}

VOID NETIOAPI_API_ addressChanged(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE) {
    const auto* subscription = static_cast<const IpChangeSubscription*>(context);
    subscription->notify();
}

}  // namespace

std::unique_ptr<IpChangeSubscription> IpChangeSubscription::start(Callback callback,
                                                                  void* context) {
    std::unique_ptr<IpChangeSubscription> subscription(new IpChangeSubscription(callback, context));
    HANDLE handle = nullptr;
    if (NotifyIpInterfaceChange(AF_INET, interfaceChanged, subscription.get(), FALSE, &handle) !=
        NO_ERROR)
        return nullptr;
    subscription->m_interfaceHandle = handle;
    handle = nullptr;
    if (NotifyUnicastIpAddressChange(AF_INET, addressChanged, subscription.get(), FALSE, &handle) !=
        NO_ERROR)
        return nullptr;  // the destructor cancels the first one
    subscription->m_addressHandle = handle;
    return subscription;
}

IpChangeSubscription::~IpChangeSubscription() {
    // Cancelling waits for a callback under way to return.
    if (m_addressHandle) CancelMibChangeNotify2(static_cast<HANDLE>(m_addressHandle));
    if (m_interfaceHandle) CancelMibChangeNotify2(static_cast<HANDLE>(m_interfaceHandle));
}

void IpChangeSubscription::notify() const {
    m_callback(m_context);
}

}  // namespace beamlet::win
