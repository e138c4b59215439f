#include "session/route_table.h"

#include "remote/mouse_http_handler.h"
#include "server/clipboard_handler.h"
#include "server/connect_handler.h"
#include "server/download_handler.h"
#include "server/message_handler.h"
#include "server/share_page.h"
#include "server/upload_handler.h"
#include "session/home_screen_state.h"

namespace beamlet {

namespace {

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
    router.add("POST", "/mouse",
               state && state->services().remote ? state->services().remote->mouseHandler()
                                                 : forbiddenMouseHandler());
    router.addGet("/", bind(handleSharePage, state));
    router.add("POST", "/message", bind(handleMessage, state));
    router.add("POST", "/connect", bind(handleConnect, state));
    return router;
}

}  // namespace beamlet
