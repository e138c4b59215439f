#include "session/route_table.h"

#include "core/clipboard_memory.h"
#include "core/device_registry.h"
#include "core/local_device.h"
#include "core/pairing_requests.h"
#include "core/transfer_display.h"
#include "history/history_list.h"
#include "remote/mouse_http_handler.h"
#include "server/address_quota.h"
#include "server/clipboard_handler.h"
#include "server/connect_handler.h"
#include "server/download_handler.h"
#include "server/message_handler.h"
#include "server/page_style.h"
#include "server/received_files.h"
#include "server/remote_page.h"
#include "server/share_page.h"
#include "server/upload_handler.h"
#include "session/home_screen_state.h"

namespace beamlet {

namespace {

// Binds a handler to what it works with. The lambda only forwards: the coroutine takes its own
// copy of the context, so nothing it uses lives in the lambda.
template <typename HandlerFn, typename Context>
http::Handler withContext(HandlerFn handler, Context context) {
    return [handler, context](http::Request& request) { return handler(context, request); };
}

}  // namespace

http::Router buildRouteTable(QPointer<HomeScreenState> state) {
    http::Router router;
    if (!state) {
        // Nobody to serve: every route refuses, as a closed screen's routes would.
        router.add("POST", "/mouse", forbiddenMouseHandler());
        return router;
    }
    const AppServices& services = state->services();
    const QPointer<DeviceRegistry> devices = &state->devices();
    const QPointer<HistoryList> history = state->history();
    const QPointer<LocalDevice> self = &state->localDevice();
    // Who may join the devices is the user's choice: the endpoints ask instead of adding.
    const QPointer<PairingRequests> requests = state->pairingRequests();

    const auto received = std::make_shared<ReceivedFiles>(services.folders);
    const auto quota = std::make_shared<AddressQuota>();

    const UploadEndpoint upload{received, &state->transfer(), history, requests};
    const ClipboardEndpoint clipboard{
        devices, &state->clipboardMemory(), history, services.clipboard, services.notifier, quota};
    const SharePageEndpoint sharePage{self, received};
    const MessageEndpoint message{history, requests, quota};
    const ConnectEndpoint connect{requests, self};

    router.add("POST", "/upload", withContext(handleUpload, upload));
    router.addGet("/download/<filename>", withContext(handleDownload, received));
    router.add("POST", "/clipboard", withContext(handleClipboard, clipboard));
    router.add("POST", "/mouse", state->remote().mouseHandler());
    router.addGet("/", withContext(handleSharePage, sharePage));
    router.add("POST", "/message", withContext(handleMessage, message));
    router.add("POST", "/connect", withContext(handleConnect, connect));
    router.addGet("/remote", remotePageHandler(state->remote().remotePageSocketHandler()));
    router.addGet("/pages.css", pageStyleHandler());
    return router;
}

}  // namespace beamlet
