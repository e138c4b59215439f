/*
 * Serves a download by decoding the requested name, vetting it and opening the file through
 * ReceivedFiles; the response carries the open file, not its bytes. A refused name, a null
 * `received` and a file that does not open all end in the same 404, while a std::exception thrown
 * on the way becomes a 500.
 */
#include "server/download_handler.h"

#include "core/uri_component.h"
#include "server/content_disposition.h"
#include "server/received_files.h"
#include "server/safe_name.h"

#include <QFile>

namespace beamlet {

QCoro::Task<http::Response> handleDownload(std::shared_ptr<ReceivedFiles> received,
                                           http::Request& request) {
    try {
        const QString name = decodeUriComponent(request.params.value("filename"));
        // A refused name looks like a missing file: nothing outside the folder is served.
        if (!isSafeRelativeName(name) || !received)
            co_return http::Response::text(404, QStringLiteral("File not found"));

        std::shared_ptr<QFile> file = received->openForReading(name);
        if (!file) co_return http::Response::text(404, QStringLiteral("File not found"));

        http::Response response;
        response.headers.set("content-type", "application/octet-stream");
        response.headers.set("content-disposition", attachmentDisposition(name));
        // The size must be taken before the next line, which moves `file` away and leaves it null.
        response.fileSize = file->size();
        response.file = std::move(file);
        co_return response;
    } catch (const std::exception& error) {
        co_return http::Response::text(500,
                                       QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace beamlet
