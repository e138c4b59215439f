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

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace beamlet::client {

using namespace std::chrono_literals;
using namespace detail;

namespace {

struct Upload {
    QString uploadName;  // what the peer stores it as
    QString path;
    qint64 size = 0;
};

// Connections a folder is sent over at once, each to every target: with many small files one
// connection mostly waits for the answer to its last request.
constexpr int kFolderLanes = 4;

// Sends one file to every target in turn; `progress` learns how much of it went (0 to 1).
// Arguments of every co_await are named values: GCC 12 mishandles temporaries there.
QCoro::Task<> uploadToAll(PeerHttpClient& client, QStringList targets, int ownPort, Upload upload,
                          std::function<void(double)> progress) {
    const RawHeaders headers{{"x-file-name", encodeUriComponent(upload.uploadName)}};
    const qint64 size = upload.size;
    const UploadProgress report = [progress, size](qint64 sent, qint64 total) {
        const double t = total >= 1 ? double(total) : double(size);
        progress(t >= 1 ? double(sent) / t : 0.0);
    };
    for (const QString& target : targets) {
        const QUrl url(buildDeviceUrl(target, QStringLiteral("/upload"), ownPort));
        co_await client.postFile(url, headers, upload.path, size, report);
    }
}

// The files of one folder, shared by the lanes sending them.
struct FolderUploads {
    QList<Upload> uploads;
    qsizetype next = 0;          // the next file a lane takes
    int done = 0;                // files sent to every target
    std::vector<double> parts;   // how far each lane is into its current file
    std::exception_ptr failure;  // the first failure: no lane takes another file after it
    QPointer<TransferDisplay> display;

    void showProgress() {
        if (!display) return;
        double sum = done;
        for (const double part : parts) sum += part;
        display->setProgress(sum / double(uploads.size()));
    }
};

// One connection taking the folder's files one after the other until none is left or a lane
// failed. Files already on their way when another lane fails still finish.
QCoro::Task<> sendLane(std::shared_ptr<FolderUploads> folder, std::size_t lane, QStringList targets,
                       int ownPort, ClientTimeouts timeouts) {
    PeerHttpClient client(timeouts);
    while (!folder->failure && folder->next < folder->uploads.size()) {
        const Upload upload = folder->uploads[folder->next++];
        const std::function<void(double)> progress = [folder, lane](double part) {
            folder->parts[lane] = part;
            folder->showProgress();
        };
        try {
            co_await uploadToAll(client, targets, ownPort, upload, progress);
        } catch (...) {
            if (!folder->failure) folder->failure = std::current_exception();
            co_return;
        }
        folder->parts[lane] = 0;
        ++folder->done;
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
        PeerHttpClient client(context.timeouts);
        const int fileCount = int(picked->size());
        int done = 0;
        for (const PickedFile& file : *picked) {
            const qint64 size = file.size >= 0                 ? file.size
                                : QFileInfo::exists(file.path) ? QFileInfo(file.path).size()
                                                               : 0;
            const Upload upload{file.name, file.path, size};
            const QPointer<TransferDisplay> display = context.transfer;
            const std::function<void(double)> progress = [display, done, fileCount](double part) {
                if (display) display->setProgress((done + part) / fileCount);
            };
            co_await uploadToAll(client, targets, ownPort, upload, progress);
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

        auto folder = std::make_shared<FolderUploads>();
        folder->uploads = std::move(uploads);
        folder->display = context.transfer;
        const std::size_t lanes =
            std::size_t(std::min<qsizetype>(kFolderLanes, folder->uploads.size()));
        folder->parts.assign(lanes, 0.0);
        // Tasks start at once; each is awaited in turn once all run.
        std::vector<QCoro::Task<>> running;
        for (std::size_t lane = 0; lane < lanes; ++lane)
            running.push_back(sendLane(folder, lane, targets, ownPort, context.timeouts));
        for (QCoro::Task<>& task : running) co_await task;
        if (folder->failure) std::rethrow_exception(folder->failure);
        const int done = folder->done;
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
