#include "client/transfer.h"

#include "client/client_common.h"
#include "client/connection_link.h"
#include "client/peer_http_client.h"
#include "core/local_device.h"
#include "core/prompts.h"
#include "core/transfer_display.h"
#include "core/uri_component.h"
#include "history/history_entry.h"
#include "history/history_list.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace beamlet::client {

using namespace std::chrono_literals;
using namespace detail;

namespace {

struct Upload {
    QString uploadName;  // what the peer stores it as
    QString path;
    qint64 size = 0;
};

// Sends one file to every target in turn; `done` and `fileCount` place it in the whole
// operation's progress.
// Arguments of every co_await are named values: GCC 12 mishandles temporaries there.
QCoro::Task<> uploadToAll(PeerHttpClient& client, QPointer<TransferDisplay> display,
                          QStringList targets, int ownPort, Upload upload, int done,
                          int fileCount) {
    const RawHeaders headers{{"x-file-name", encodeUriComponent(upload.uploadName)}};
    const qint64 size = upload.size;
    const UploadProgress progress = [display, size, done, fileCount](qint64 sent, qint64 total) {
        if (!display) return;
        const double t = total >= 1 ? double(total) : double(size);
        const double part = t >= 1 ? double(sent) / t : 0.0;
        display->setProgress((done + part) / fileCount);
    };
    for (const QString& target : targets) {
        const QUrl url(buildDeviceUrl(target, QStringLiteral("/upload"), ownPort));
        co_await client.postFile(url, headers, upload.path, size, progress);
    }
}

void showTransferError(const TransferContext& context, const QString& error) {
    if (!context.self) return;
    context.notifier->show(notice(QStringLiteral("❌ Transfer Error: ") + error, 5s, kErrorRed));
}

void showTransferStart(const TransferContext& context) {
    if (context.transfer) context.transfer->begin();
}

void showTransferEnd(const TransferContext& context) {
    if (context.transfer) context.transfer->end();
}

// The name a folder is sent under: its last path component, empty for a root.
QString folderName(const QString& chosen) {
    QString path = QDir::fromNativeSeparators(chosen);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

QCoro::Task<> sendFile(TransferContext context, QStringList targets) {
    const QPointer<LocalDevice> self = context.self;
    if (!self) co_return;
    const std::shared_ptr<Notifier> notifier = context.notifier;
    const int ownPort = self->port();
    if (targets.isEmpty()) {
        notifier->show(notice(QStringLiteral("No devices selected."), 4s));
        co_return;
    }

    std::optional<QList<PickedFile>> picked;
    try {
        const std::shared_ptr<ClientPrompts> prompts = context.prompts;
        if (!prompts) throw std::runtime_error("No file picker is available");
        picked = co_await prompts->pickFiles();
    } catch (const std::exception& error) {
        if (self)
            notifier->show(notice(QStringLiteral("File picker error: ") + errorText(error), 4s));
        co_return;
    }
    if (!picked || picked->isEmpty()) co_return;

    showTransferStart(context);
    try {
        PeerHttpClient client(ClientTimeouts::transfer());
        const int fileCount = int(picked->size());
        int done = 0;
        for (const PickedFile& file : *picked) {
            const qint64 size = file.size >= 0                 ? file.size
                                : QFileInfo::exists(file.path) ? QFileInfo(file.path).size()
                                                               : 0;
            const Upload upload{file.name, file.path, size};
            co_await uploadToAll(client, context.transfer, targets, ownPort, upload, done,
                                 fileCount);
            if (context.history)
                context.history->prepend(history_entry::sent(file.name, file.path));
            ++done;
        }
        if (self)
            notifier->show(notice(QStringLiteral("✅ %1 file(s) sent successfully!").arg(done), 4s,
                                  kSuccessGreen));
    } catch (const std::exception& error) {
        showTransferError(context, errorText(error));
    }
    showTransferEnd(context);
}

QCoro::Task<> sendFolder(TransferContext context, QStringList targets) {
    const QPointer<LocalDevice> self = context.self;
    if (!self) co_return;
    const std::shared_ptr<Notifier> notifier = context.notifier;
    const int ownPort = self->port();
    if (targets.isEmpty()) {
        notifier->show(notice(QStringLiteral("No devices selected."), 4s));
        co_return;
    }

    std::optional<QString> chosen;
    try {
        const std::shared_ptr<ClientPrompts> prompts = context.prompts;
        if (!prompts) throw std::runtime_error("No folder picker is available");
        chosen = co_await prompts->pickFolder();
    } catch (const std::exception& error) {
        if (self)
            notifier->show(notice(QStringLiteral("Folder picker error: ") + errorText(error), 4s));
        co_return;
    }
    if (!chosen || chosen->isEmpty()) co_return;
    const QString folderPath = *chosen;

    showTransferStart(context);
    try {
        PeerHttpClient client(ClientTimeouts::transfer());
        const QString name = folderName(folderPath);
        const QDir root(folderPath);
        if (!root.exists())
            throw std::runtime_error(
                QStringLiteral("Folder not found: %1").arg(folderPath).toStdString());

        // Regular files only: links are neither followed nor sent.
        QList<Upload> uploads;
        QDirIterator listing(folderPath, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                             QDirIterator::Subdirectories);
        while (listing.hasNext()) {
            listing.next();
            const QFileInfo info = listing.fileInfo();
            if (info.isSymLink() || !info.isFile()) continue;
            uploads.append({name + QLatin1Char('/') + root.relativeFilePath(info.filePath()),
                            info.filePath(), info.size()});
        }

        if (uploads.isEmpty()) {
            if (self) {
                showTransferEnd(context);
                notifier->show(notice(QStringLiteral("Selected folder is empty."), 4s));
            }
            co_return;
        }

        const int fileCount = int(uploads.size());
        int done = 0;
        for (const Upload& upload : uploads) {
            co_await uploadToAll(client, context.transfer, targets, ownPort, upload, done,
                                 fileCount);
            ++done;
        }
        if (context.history) context.history->prepend(history_entry::sentFolder(name, folderPath));
        if (self)
            notifier->show(notice(
                QStringLiteral("✅ Folder \"%1\" (%2 files) sent successfully!").arg(name).arg(done),
                4s, kSuccessGreen));
    } catch (const std::exception& error) {
        showTransferError(context, errorText(error));
    }
    showTransferEnd(context);
}

}  // namespace beamlet::client
