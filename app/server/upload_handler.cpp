#include "server/upload_handler.h"

#include "core/app_dir.h"
#include "core/pairing_requests.h"
#include "core/transfer_display.h"
#include "core/uri_component.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "http/file_sink.h"
#include "server/safe_name.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace beamlet {

namespace {

constexpr qint64 kProgressIntervalMs = 100;

// An output being written: the final path and the temporary file that becomes it.
struct Target {
    QString path;
    QString tempPath;
    std::unique_ptr<FileSink> sink;
};

QString temporaryNameFor(const QString& fileName) {
    // Hidden and unique; the name part is cut so that the temporary name stays within the
    // file system's name length even for long names.
    QString stem = fileName.left(64);
    if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    return QStringLiteral(".%1.%2.part")
        .arg(stem, QString::number(QRandomGenerator::global()->generate64(), 16));
}

QCoro::Task<Target> openTarget(QString path) {
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (fileName.isEmpty() || fileName == QLatin1String(".") || info.isDir())
        throw std::runtime_error("Cannot write to " + path.toStdString());
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent)) throw std::runtime_error("Cannot create " + parent.toStdString());
    Target target{path, QDir(parent).filePath(temporaryNameFor(fileName)), nullptr};
    target.sink = co_await FileSink::open(target.tempPath);
    co_return target;
}

// Moves `from` over `to`, replacing a file already there.
void replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING))
        throw std::runtime_error("Cannot replace " + to.toStdString());
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw std::runtime_error("Cannot replace " + to.toStdString() + ": " +
                                 std::strerror(errno));
#endif
}

}  // namespace

QCoro::Task<http::Response> handleUpload(UploadEndpoint endpoint, http::Request& request) {
    const quint64 expected = request.contentLength().value_or(0);
    if (endpoint.transfer) endpoint.transfer->begin();

    std::optional<Target> target;
    QString error;
    try {
        if (!endpoint.transfer) throw std::runtime_error("home screen closed");
        const std::shared_ptr<FolderLocator> folders = endpoint.folders;
        const QString folder = getAppDir(*folders);

        const std::optional<QByteArray> header = request.headers.value("x-file-name");
        const QString name =
            header ? decodeUriComponent(*header)
                   : QStringLiteral("received_%1.dat").arg(QDateTime::currentMSecsSinceEpoch());
        if (!isSafeRelativeName(name)) throw std::runtime_error("Invalid file name");

        try {
            target = co_await openTarget(folder + QLatin1Char('/') + name);
        } catch (const std::exception&) {
            // Not writable there (or not a file name there): the Documents folder instead.
        }
        if (!target) target = co_await openTarget(folders->documents() + QLatin1Char('/') + name);

        quint64 received = 0;
        qint64 lastProgress = QDateTime::currentMSecsSinceEpoch();
        while (std::optional<QByteArray> chunk = co_await request.readChunk()) {
            received += quint64(chunk->size());
            co_await target->sink->write(std::move(*chunk));
            if (expected > 0 && endpoint.transfer) {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                if (now - lastProgress > kProgressIntervalMs || received == expected) {
                    endpoint.transfer->setProgress(double(received) / double(expected));
                    lastProgress = now;
                }
            }
        }
        co_await target->sink->finish();
        target->sink.reset();
        replaceFile(target->tempPath, target->path);
        const QString savedPath = target->path;
        target.reset();

        if (endpoint.history) {
            const qsizetype slash = name.indexOf(QLatin1Char('/'));
            if (slash >= 0) {
                // A folder arrives file by file; it is recorded once.
                const QString top = name.left(slash);
                endpoint.history->prependIfAbsent(
                    history_entry::receivedFolder(top, folder + QLatin1Char('/') + top));
            } else {
                endpoint.history->prepend(history_entry::received(name, savedPath));
            }
        }

        if (endpoint.requests && !request.remoteAddress.isEmpty())
            endpoint.requests->ask({QStringLiteral("Connected Device"), request.remoteAddress,
                                    QStringLiteral("mobile")});
        if (endpoint.transfer) endpoint.transfer->end();
        co_return http::Response::text(200, QStringLiteral("File uploaded successfully"));
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }

    if (target) {
        if (target->sink) {
            try {
                co_await target->sink->finish();  // let queued writes end before removing
            } catch (const std::exception&) {
            }
            target->sink.reset();
        }
        QFile::remove(target->tempPath);
    }
    if (endpoint.transfer) endpoint.transfer->end();
    co_return http::Response::text(500, QStringLiteral("Error: ") + error);
}

}  // namespace beamlet
