#include "server/page_style.h"

#include <QCryptographicHash>
#include <QFile>

#include <stdexcept>

// The resource lives in a static library: nothing else references it, so it is pulled in here.
static void initPageStyleResources() {
    Q_INIT_RESOURCE(server_resources);
}

namespace beamlet {

const QByteArray& pageStyleCss() {
    static const QByteArray css = [] {
        initPageStyleResources();
        QFile file(QStringLiteral(":/beamlet/server/pages.css"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("page style resource missing");
        return file.readAll();
    }();
    return css;
}

const QString& pageStyleUrl() {
    static const QString url =
        QStringLiteral("/pages.css?v=") +
        QString::fromLatin1(
            QCryptographicHash::hash(pageStyleCss(), QCryptographicHash::Sha256).toHex().left(16));
    return url;
}

http::Handler pageStyleHandler() {
    return [](http::Request&) {
        http::Response response;
        response.headers.add("content-type", "text/css; charset=utf-8");
        // Whatever query asked for it, this text is what the current pages link.
        response.headers.add("cache-control", "public, max-age=31536000, immutable");
        response.body = pageStyleCss();
        return http::ready(std::move(response));
    };
}

}  // namespace beamlet
