#include "server/remote_page.h"

#include "http/web_socket.h"
#include "server/page_style.h"

#include <QFile>

#include <stdexcept>

// The resource lives in a static library: nothing else references it, so it is pulled in here.
static void initRemotePageResources() {
    Q_INIT_RESOURCE(server_resources);
}

namespace beamlet {

const QByteArray& remotePageHtml() {
    static const QByteArray page = [] {
        initRemotePageResources();
        QFile file(QStringLiteral(":/beamlet/server/remote_page.html"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("remote page resource missing");
        return file.readAll().replace("{{STYLE_URL}}", pageStyleUrl().toLatin1());
    }();
    return page;
}

http::Handler remotePageHandler(http::Handler socketHandler) {
    return [socketHandler = std::move(socketHandler)](http::Request& request) {
        if (http::isWebSocketUpgrade(request)) return socketHandler(request);
        http::Response response;
        response.headers.add("content-type", "text/html; charset=utf-8");
        // The page holds no data of its own; a fresh copy after an update is all that matters.
        response.headers.add("cache-control", "no-cache");
        response.body = remotePageHtml();
        return http::ready(std::move(response));
    };
}

}  // namespace beamlet
