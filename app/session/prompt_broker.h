#pragma once

#include "core/prompts.h"

#include <QObject>
#include <QUrl>
#include <QVariant>

namespace beamlet {

// The window's side of the prompts: an operation that asks the user sets `pending`, the window
// opens the matching dialog and answers (or cancels) here, and the waiting operation goes on.
// One question at a time: a new one cancels the one still open.
class PromptBroker : public QObject, public ClientPrompts {
    Q_OBJECT
    Q_PROPERTY(Kind pending READ pending NOTIFY pendingChanged)
public:
    enum class Kind { None, Files, Folder, Message, ConnectionText };
    Q_ENUM(Kind)

    using QObject::QObject;
    ~PromptBroker() override;

    QCoro::Task<std::optional<QList<PickedFile>>> pickFiles() override;
    QCoro::Task<std::optional<QString>> pickFolder() override;
    QCoro::Task<std::optional<QString>> askMessage() override;
    QCoro::Task<std::optional<QString>> askConnectionText() override;

    Kind pending() const { return m_pending; }

    // Answers from the dialogs: local files as URLs (what file dialogs give), a message exactly
    // as typed.
    Q_INVOKABLE void answerFiles(const QList<QUrl>& files);
    Q_INVOKABLE void answerFolder(const QUrl& folder);
    Q_INVOKABLE void answerText(const QString& text);
    // The connect-by-address screen's answer: trimmed, and never blank. Returns whether the
    // screen closes with it; a blank text keeps the screen open and the question pending.
    Q_INVOKABLE bool answerConnectionText(const QString& text);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void pendingChanged();

public:
    // Where the asking coroutine waits; opaque outside the broker.
    struct Waiter;

private:
    QCoro::Task<QVariant> ask(Kind kind);
    // Ends the open question; an invalid answer means cancelled.
    void finish(const QVariant& answer);

    Kind m_pending = Kind::None;
    Waiter* m_waiter = nullptr;  // lives in the asking coroutine's frame
};

}  // namespace beamlet
