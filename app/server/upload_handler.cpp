#include "server/upload_handler.h"

#include "core/log_line.h"
#include "core/pairing_requests.h"
#include "core/transfer_display.h"
#include "core/uri_component.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "http/file_sink.h"
#include "server/received_files.h"
#include "server/safe_name.h"

#include <QDateTime>

#include <optional>
#include <stdexcept>

namespace beamlet {

namespace {

constexpr qint64 kProgressIntervalMs = 100;

}  // namespace

QCoro::Task<http::Response> handleUpload(UploadEndpoint endpoint, http::Request& request) {
    const quint64 expected = request.contentLength().value_or(0);
    if (endpoint.transfer) endpoint.transfer->begin();

    std::shared_ptr<ReceivedFiles::Upload> upload;
    std::optional<FileSink> sink;
    QString name;
    QString error;
    try {
        if (!endpoint.transfer || !endpoint.received)
            throw std::runtime_error("home screen closed");
        const std::optional<QByteArray> header = request.headers.value("x-file-name");
        name = header ? decodeUriComponent(*header)
                      : QStringLiteral("received_%1.dat").arg(QDateTime::currentMSecsSinceEpoch());
        if (!isSafeRelativeName(name)) throw std::runtime_error("Invalid file name");

        // Opening, writing and renaming all run on the I/O worker; only finish() waits, so a
        // small file costs one round trip there.
        upload = endpoint.received->upload(name);
        sink.emplace(upload);
        quint64 received = 0;
        qint64 lastProgress = QDateTime::currentMSecsSinceEpoch();
        const auto report = [&](bool always) {
            if (expected == 0 || !endpoint.transfer) return;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (always || now - lastProgress > kProgressIntervalMs || received == expected) {
                endpoint.transfer->setProgress(double(received) / double(expected));
                lastProgress = now;
            }
        };
        bool streamTried = false;
        while (std::optional<QByteArray> chunk = co_await request.readChunk()) {
            received += quint64(chunk->size());
            co_await sink->write(std::move(*chunk));
            report(false);
            // A large rest is read and written on a thread of its own, past the event loop.
            if (!streamTried && request.body &&
                expected >= received + http::BodySource::kStreamAtLeast) {
                streamTried = true;
                const FileSink::DirectWrite direct = co_await sink->directWriter();
                const quint64 before = received;
                auto progress = [&](quint64 rest) {
                    received = before + rest;
                    report(true);
                };
                auto streaming = request.body->streamRest(direct, progress);
                const bool streamed = co_await streaming;
                if (streamed) break;
            }
        }
        co_await sink->finish();
        const ReceivedFiles::Saved saved = upload->saved();

        if (endpoint.history) {
            const qsizetype slash = name.indexOf(QLatin1Char('/'));
            if (slash >= 0) {
                // A folder arrives file by file; it is recorded once.
                const QString top = name.left(slash);
                endpoint.history->prependIfAbsent(
                    history_entry::receivedFolder(top, saved.folder + QLatin1Char('/') + top));
            } else {
                endpoint.history->prepend(history_entry::received(saved.name, saved.path));
            }
        }

        if (endpoint.requests && !request.remoteAddress.isEmpty())
            endpoint.requests->ask({QStringLiteral("Connected Device"), request.remoteAddress,
                                    QStringLiteral("mobile")});
        if (endpoint.transfer) endpoint.transfer->end();
        // Only a file that had to take a free name says so; the usual answer stays as it was.
        if (saved.name != name)
            co_return http::Response::text(
                200, QStringLiteral("File uploaded successfully (saved as %1)").arg(saved.name));
        co_return http::Response::text(200, QStringLiteral("File uploaded successfully"));
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }

    // Nothing of a failed upload stays behind; the answer goes once the temporary file is gone.
    if (sink) {
        auto cancelling = sink->cancel();
        co_await cancelling;
    }
    if (upload && !upload->detail().isEmpty())
        logLine(QStringLiteral("Error receiving a file: ") + upload->detail());
    if (endpoint.transfer) endpoint.transfer->end();
    co_return http::Response::text(500, QStringLiteral("Error: ") + error);
}

}  // namespace beamlet
