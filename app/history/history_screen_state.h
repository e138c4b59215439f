#pragma once

#include "core/clipboard.h"
#include "core/notifier.h"
#include "history/print_service.h"
#include "history/system_opener.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace beamlet {

class HistoryList;
class HistoryModel;

// What the history screen's actions use of the system; tests record instead.
struct HistoryServices {
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<SystemOpener> opener;
    std::shared_ptr<PrintService> printer;
};

// The history screen's state, made each time the screen opens and gone when it closes: its rows
// (starting with the filter "All") and its actions. Actions name an entry by its id, so an entry
// arriving meanwhile never shifts them onto another; an entry cleared meanwhile does nothing.
// They report only through notifications, and only while the screen is still open; none
// changes the history or any file.
class HistoryScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(HistoryModel* model READ model CONSTANT)
    Q_MOC_INCLUDE("history/history_model.h")

public:
    HistoryScreenState(HistoryList* history, HistoryServices services, QObject* parent = nullptr);
    ~HistoryScreenState() override;

    HistoryModel* model() const { return m_model; }

    // Opens the file or folder at `path` with the system's opener.
    QCoro::Task<> openFile(std::optional<QString> path);
    // Prints a PDF, a picture or a text through the print dialog; anything else goes to the
    // default application, which may print it.
    QCoro::Task<> printFile(std::optional<QString> path);
    // Hands an app package to the system's installer.
    QCoro::Task<> installApk(std::optional<QString> path);
    // Puts the entry's whole display text on the clipboard.
    QCoro::Task<> copyText(quint64 entryId);
    // Opens a web or e-mail address; anything else is left alone.
    QCoro::Task<> openLink(QUrl url);

    // The same for the window, started and not awaited.
    // A card or tile was pressed: an app package with a path installs, a file or folder opens,
    // a message does nothing.
    Q_INVOKABLE void activateEntry(quint64 entryId);
    Q_INVOKABLE void openEntry(quint64 entryId);
    Q_INVOKABLE void printEntry(quint64 entryId);
    Q_INVOKABLE void installEntry(quint64 entryId);
    Q_INVOKABLE void copyEntryText(quint64 entryId);
    // "Open Link" of a message whose text is a web address.
    Q_INVOKABLE void openEntryLink(quint64 entryId);
    // A link tapped inside a message's text.
    Q_INVOKABLE void openLinkAddress(const QString& address);
    // Empties the history (the dialog asked first); files on storage stay.
    Q_INVOKABLE void clearHistory();

private:
    std::optional<QString> pathOf(quint64 entryId) const;
    void notify(const QString& text, QRgb background = Notification{}.background);

    QPointer<HistoryList> m_history;
    HistoryServices m_services;
    HistoryModel* m_model;
};

}  // namespace beamlet
