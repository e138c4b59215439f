#include "server/download_handler.h"

#include "core/app_dir.h"
#include "core/uri_component.h"
#include "server/content_disposition.h"
#include "server/safe_name.h"

#include <QFile>
#include <QFileInfo>

namespace beamlet {

QCoro::Task<http::Response> handleDownload(std::shared_ptr<FolderLocator> folders,
                                           http::Request& request) {
    try {
        const QString name = decodeUriComponent(request.params.value("filename"));
        // A refused name looks like a missing file: nothing outside the folder is served.
        if (!isSafeRelativeName(name) || !folders)
            co_return http::Response::text(404, QStringLiteral("File not found"));

        const QString path = getAppDir(*folders) + QLatin1Char('/') + name;
        if (!QFileInfo(path).isFile())
            co_return http::Response::text(404, QStringLiteral("File not found"));

        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw std::runtime_error(file->errorString().toStdString());

        http::Response response;
        response.headers.set("content-type", "application/octet-stream");
        response.headers.set("content-disposition", attachmentDisposition(name));
        response.fileSize = file->size();
        response.file = std::move(file);
        co_return response;
    } catch (const std::exception& error) {
        co_return http::Response::text(500,
                                       QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace beamlet
