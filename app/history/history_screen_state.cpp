/*
 * Carries out what the user does on the history screen: opening, printing, installing, copying,
 * following links and clearing. The entry methods take an id, fetch the record or its path, and
 * pass a coroutine to detach, so they return without waiting for the outcome. This object may be
 * destroyed while a coroutine is suspended; after resuming, the coroutines use local copies and
 * reach the object only through a checked QPointer. Failures caught in an action mostly become a
 * notification, and file contents for pictures and texts are read on a worker thread.
 */
#include "history/history_screen_state.h"

#include "core/log_line.h"

#include "history/history_list.h"
#include "history/history_model.h"
#include "history/print_documents.h"
#include "history/text_links.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace beamlet {

namespace {

constexpr QRgb kNotFoundRed = 0xFFF44336;
const QString kApkMimeType = QStringLiteral("application/vnd.android.package-archive");

// The file or folder name at the end of a path, Windows' or this system's.
QString nameOf(const QString& path) {
    // lastIndexOf gives -1 for a separator that is absent, so a bare name starts at -1 + 1 = 0 and
    // comes back whole. In "C:\docs\a.pdf" the last backslash is at 7, and mid(8) gives "a.pdf". A
    // path that ends in a separator gives an empty name.
    return path.mid(
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1);
}

// A whole file, read on a worker thread: it may be large or on slow storage.
QCoro::Task<QByteArray> readFile(QString path) {
    // Named, not a temporary inside the co_await: GCC 12 mishandles those.
    QFuture<std::pair<QByteArray, QString>> reading =
        QtConcurrent::run([path]() -> std::pair<QByteArray, QString> {
            // Runs on a pool thread and uses nothing but its own copy of the path. Errors travel
            // back as text in the pair's second half.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
            QByteArray bytes = file.readAll();
            // readAll has no way to report a failure in its result, so without this check a file
            // cut short by a read error would pass as complete.
            if (file.error() != QFileDevice::NoError) return {{}, file.errorString()};
            return {bytes, {}};
        });
    // Suspends instead of blocking the calling thread; once it resumes, result() has its value
    // ready.
    co_await qCoro(reading).waitForFinished();
    const std::pair<QByteArray, QString> read = reading.result();
    // The error text, not the bytes, tells failure from success, so an empty file is a valid
    // result. Throwing here lets printFile's catch report it.
    if (!read.second.isEmpty()) throw std::runtime_error(read.second.toStdString());
    co_return read.first;
}

// The kinds printed as a picture, and as a text; others go to their application.
bool isPictureKind(const QString& kind) {
    // Expects the extension in lower case without its dot, as printFile prepares it; the same
    // holds for isTextKind.
    static const QStringList kinds{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("png"), QStringLiteral("webp"),
                                   QStringLiteral("bmp")};
    return kinds.contains(kind);
}

bool isTextKind(const QString& kind) {
    static const QStringList kinds{QStringLiteral("txt"),  QStringLiteral("log"),
                                   QStringLiteral("json"), QStringLiteral("xml"),
                                   QStringLiteral("md"),   QStringLiteral("csv")};
    return kinds.contains(kind);
}

// Runs a started action to its end. The actions catch their own failures; this catches what
// nobody foresaw, which a task that nobody awaits would otherwise swallow.
void detach(QCoro::Task<> task) {
    // The lambda captures nothing and takes the task as a parameter, which moves it into the
    // coroutine's own frame. A capture would live in the temporary lambda and dangle after the
    // first suspension.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Unexpected error: ") + QString::fromUtf8(error.what()));
        }
    }(std::move(task));
}

}  // namespace

// The model is created as a child of this object, so QObject deletes it along with the screen
// state.
HistoryScreenState::HistoryScreenState(HistoryList* history, HistoryServices services,
                                       QObject* parent)
    : QObject(parent),
      m_history(history),
      m_services(std::move(services)),
      m_model(new HistoryModel(history, this)) {}

HistoryScreenState::~HistoryScreenState() = default;

// Does nothing without a notifier, so the actions themselves need no check. The current message is
// hidden before the new one is handed over.
void HistoryScreenState::notify(const QString& text, QRgb background) {
    if (!m_services.notifier) return;
    Notification notification;
    notification.text = text;
    notification.background = background;
    m_services.notifier->hideCurrent();
    m_services.notifier->show(notification);
}

// Takes the path by value because the coroutine outlives the caller's argument; a reference could
// dangle after the first suspension. An entry without a path is ignored silently.
QCoro::Task<> HistoryScreenState::openFile(std::optional<QString> path) {
    if (!path || path->isEmpty()) co_return;
    const QPointer<HistoryScreenState> self(this);
    const auto opener = m_services.opener;
    try {
        // exists() accepts folders too, which folder entries need; printFile and installApk ask
        // for isFile() instead.
        if (!QFileInfo::exists(*path)) {
            notify(QStringLiteral("File or folder not found: ") + nameOf(*path), kNotFoundRed);
            co_return;
        }
        const OpenOutcome outcome = co_await opener->openPath(*path);
        // Only a missing application is reported here; any other outcome the opener returns passes
        // without a message.
        if (self && outcome == OpenOutcome::NoApplication)
            self->notify(QStringLiteral("No suitable application found to open this item."));
    } catch (const std::exception& error) {
        if (self)
            self->notify(QStringLiteral("Could not open file: ") + QString::fromUtf8(error.what()));
    }
}

// Chooses the way to print by the extension: a PDF goes to the printer as it is, pictures and
// texts are first converted to PDF, and anything else is opened in its own application.
QCoro::Task<> HistoryScreenState::printFile(std::optional<QString> path) {
    if (!path || path->isEmpty()) co_return;
    const QPointer<HistoryScreenState> self(this);
    const auto opener = m_services.opener;
    const auto printer = m_services.printer;
    try {
        if (!QFileInfo(*path).isFile()) {
            notify(QStringLiteral("File not found to print."));
            co_return;
        }
        const QString jobName = nameOf(*path);
        // Takes what follows the last dot: "Report.v2.PDF" has it at 9, so the kind is "pdf". A
        // name without a dot gives -1 and an empty kind, which ends in the last branch.
        const qsizetype dot = jobName.lastIndexOf(QLatin1Char('.'));
        const QString kind = dot >= 0 ? jobName.mid(dot + 1).toLower() : QString();

        if (kind == QLatin1String("pdf")) {
            // Read afresh whenever the printer asks: the file may change while the dialog is open.
            const QString file = *path;
            // Captures the path and not this object, so the source does not depend on the screen.
            // The page layout is ignored because a PDF brings its own pages.
            DocumentSource source = [file](const QPageLayout&) {
                QFile pdf(file);
                if (!pdf.open(QIODevice::ReadOnly))
                    throw std::runtime_error(pdf.errorString().toStdString());
                return pdf.readAll();
            };
            co_await printer->print(jobName, std::move(source));
        } else if (isPictureKind(kind)) {
            const QByteArray picture = co_await readFile(*path);
            // The screen went away during the read, so no print job is started for it.
            if (!self) co_return;
            // Holds the bytes read above: each call converts the same picture for the page format
            // asked for, without reading the file again.
            DocumentSource source = [picture](const QPageLayout& pageFormat) {
                return print_documents::pictureToPdf(picture, pageFormat);
            };
            co_await printer->print(jobName, std::move(source));
        } else if (isTextKind(kind)) {
            const QByteArray bytes = co_await readFile(*path);
            if (!self) co_return;
            // Decoded once, outside the source, so a change of page format only repeats the
            // layout.
            const QString text = print_documents::decodeUtf8(bytes);
            DocumentSource source = [text](const QPageLayout& pageFormat) {
                return print_documents::textToPdf(text, pageFormat);
            };
            co_await printer->print(jobName, std::move(source));
        } else {
            const OpenOutcome outcome = co_await opener->openPath(*path);
            // When the application did open, the user prints from there and needs no message;
            // every other outcome gets the hint.
            if (self && outcome != OpenOutcome::Opened)
                self->notify(
                    QStringLiteral("Please open in default app to print %1 file.").arg(kind));
        }
    } catch (const std::exception& error) {
        if (self) self->notify(QStringLiteral("Print failed: ") + QString::fromUtf8(error.what()));
    }
}

// Unlike openFile, reports a missing path as a file not found; activateEntry and installEntry
// therefore test for one before they call it.
QCoro::Task<> HistoryScreenState::installApk(std::optional<QString> path) {
    const QPointer<HistoryScreenState> self(this);
    const auto opener = m_services.opener;
    try {
        if (!path || !QFileInfo(*path).isFile()) {
            notify(QStringLiteral("APK file not found on device storage."), kNotFoundRed);
            co_return;
        }
        const OpenOutcome outcome = co_await opener->openPath(*path, kApkMimeType);
        // A system that knows no installer says so; after any other failure try once without
        // naming the kind. Neither case is reported.
        if (outcome == OpenOutcome::Failed) co_await opener->openPath(*path);
    } catch (const std::exception& error) {
        if (self)
            self->notify(QStringLiteral("Failed to launch installer: ") +
                         QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> HistoryScreenState::copyText(quint64 entryId) {
    // The shared pointer keeps the record alive while the clipboard write is pending, even if the
    // history drops the entry meanwhile.
    const HistoryRecordPtr record = m_history ? m_history->record(entryId) : nullptr;
    if (!record || !m_services.clipboard) co_return;
    const QPointer<HistoryScreenState> self(this);
    try {
        const QString text = record->item.displayText;
        co_await m_services.clipboard->writeText(text);
        if (self) self->notify(QStringLiteral("Copied to clipboard!"));
    } catch (const std::exception& error) {
        if (self) self->notify(QStringLiteral("❌ ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> HistoryScreenState::openLink(QUrl url) {
    // Both ways to a link, a card's button and an address in its text, pass this test, and a link
    // it refuses is dropped silently.
    if (!isOpenableLink(url)) co_return;
    try {
        co_await m_services.opener->openUrl(url);  // nothing happens when it cannot
    } catch (const std::exception&) {
    }
}

// Gives nullopt for an unknown id as well as for an entry without a path; openFile ignores both
// alike.
std::optional<QString> HistoryScreenState::pathOf(quint64 entryId) const {
    const HistoryRecordPtr record = m_history ? m_history->record(entryId) : nullptr;
    if (!record) return std::nullopt;
    return record->item.path;
}

void HistoryScreenState::activateEntry(quint64 entryId) {
    const HistoryRecordPtr record = m_history ? m_history->record(entryId) : nullptr;
    if (!record || record->group == HistoryGroup::Messages) return;
    // Refers into the record, which `record` holds until the return; the actions receive their own
    // copy of the path.
    const ParsedHistoryItem& item = record->item;
    // An app package without a path falls to openFile, which does nothing, instead of a "not
    // found" message from installApk.
    if (item.isApk && item.path && !item.path->isEmpty())
        detach(installApk(item.path));
    else
        detach(openFile(item.path));
}

void HistoryScreenState::openEntry(quint64 entryId) {
    detach(openFile(pathOf(entryId)));
}

void HistoryScreenState::printEntry(quint64 entryId) {
    detach(printFile(pathOf(entryId)));
}

void HistoryScreenState::installEntry(quint64 entryId) {
    const std::optional<QString> path = pathOf(entryId);
    if (path && !path->isEmpty()) detach(installApk(path));
}

void HistoryScreenState::copyEntryText(quint64 entryId) {
    detach(copyText(entryId));
}

void HistoryScreenState::openEntryLink(quint64 entryId) {
    // The link is read from the model's row, so the entry must be visible under the current
    // filter. Messages show only under "All"; elsewhere the row is -1 and nothing opens.
    const int row = m_model->rowOfEntry(entryId);
    if (row < 0) return;
    const QString address = m_model->index(row).data(HistoryModel::LinkAddressRole).toString();
    if (!address.isEmpty()) detach(openLink(QUrl(address)));
}

void HistoryScreenState::openLinkAddress(const QString& address) {
    detach(openLink(QUrl(address)));
}

// Actions already running carry on, since they hold their own path or record. The message appears
// even when the history was empty.
void HistoryScreenState::clearHistory() {
    if (m_history) m_history->clear();
    notify(QStringLiteral("Transfer history cleared."));
}

}  // namespace beamlet
