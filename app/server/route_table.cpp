#include "server/route_table.h"

#include "core/home_screen_state.h"
#include "server/clipboard_handler.h"
#include "server/connect_handler.h"
#include "server/download_handler.h"
#include "server/message_handler.h"
#include "server/share_page.h"
#include "server/upload_handler.h"

namespace beamlet {

namespace {

// Remote control over HTTP is not built yet. Unknown senders are refused as they will be then;
// paired ones learn that the feature is missing.
QCoro::Task<http::Response> mousePlaceholder(QPointer<DeviceRegistry> devices,
                                             http::Request& request) {
    if (!devices || !devices->isKnown(request.remoteAddress))
        co_return http::Response::text(403, QStringLiteral("Forbidden"));
    co_return http::Response::text(501, QStringLiteral("Remote control not available"));
}

// Binds a handler to the state. The lambda only forwards: the coroutine takes its own copy of
// the pointer, so nothing it uses lives in the lambda.
template <typename HandlerFn>
http::Handler bind(HandlerFn handler, QPointer<HomeScreenState> state) {
    return [handler, state](http::Request& request) { return handler(state, request); };
}

}  // namespace

http::Router buildRouteTable(QPointer<HomeScreenState> state) {
    http::Router router;
    router.add("POST", "/upload", bind(handleUpload, state));
    router.addGet("/download/<filename>", bind(handleDownload, state));
    router.add("POST", "/clipboard", bind(handleClipboard, state));
    QPointer<DeviceRegistry> devices = state ? &state->devices() : nullptr;
    router.add("POST", "/mouse",
               [devices](http::Request& request) { return mousePlaceholder(devices, request); });
    router.addGet("/", bind(handleSharePage, state));
    router.add("POST", "/message", bind(handleMessage, state));
    router.add("POST", "/connect", bind(handleConnect, state));
    return router;
}

}  // namespace beamlet
