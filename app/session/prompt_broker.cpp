#include "session/prompt_broker.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <coroutine>
#include <utility>

namespace beamlet {

// Where the asking coroutine waits until the question ends. It is resumed from the event loop,
// never from inside an answer: the dialog's own code finishes first, and a broker going away
// does not take the resumption with it.
struct PromptBroker::Waiter {
    std::coroutine_handle<> handle;
    QVariant answer;
    bool done = false;
};

namespace {

// Holds the waiter by pointer: the coroutine machinery may copy the awaiter it is given.
struct AnswerAwaiter {
    PromptBroker::Waiter* waiter;
    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { waiter->handle = waiting; }
    QVariant await_resume() const { return waiter->answer; }
};

}  // namespace

PromptBroker::~PromptBroker() {
    // Whoever still waits hears "cancelled" rather than waiting forever.
    finish({});
}

QCoro::Task<QVariant> PromptBroker::ask(Kind kind) {
    finish({});
    Waiter waiter;
    m_waiter = &waiter;
    m_pending = kind;
    Q_EMIT pendingChanged();
    co_return co_await AnswerAwaiter{&waiter};
}

void PromptBroker::finish(const QVariant& answer) {
    Waiter* waiter = std::exchange(m_waiter, nullptr);
    if (!waiter) return;
    waiter->answer = answer;
    waiter->done = true;
    if (const std::coroutine_handle<> handle = waiter->handle)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    m_pending = Kind::None;
    Q_EMIT pendingChanged();
}

QCoro::Task<std::optional<QList<PickedFile>>> PromptBroker::pickFiles() {
    const QVariant answer = co_await ask(Kind::Files);
    if (!answer.isValid()) co_return std::nullopt;
    QList<PickedFile> files;
    for (const QUrl& url : answer.value<QList<QUrl>>()) {
        const QString path = url.toLocalFile();
        files.append({QFileInfo(path).fileName(), path, -1});
    }
    co_return files;
}

QCoro::Task<std::optional<QString>> PromptBroker::pickFolder() {
    const QVariant answer = co_await ask(Kind::Folder);
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toUrl().toLocalFile();
}

QCoro::Task<std::optional<QString>> PromptBroker::askMessage() {
    const QVariant answer = co_await ask(Kind::Message);
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<std::optional<QString>> PromptBroker::askConnectionText() {
    const QVariant answer = co_await ask(Kind::ConnectionText);
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toString();
}

void PromptBroker::answerFiles(const QList<QUrl>& files) {
    if (m_pending == Kind::Files) finish(QVariant::fromValue(files));
}

void PromptBroker::answerFolder(const QUrl& folder) {
    if (m_pending == Kind::Folder) finish(folder);
}

void PromptBroker::answerText(const QString& text) {
    if (m_pending == Kind::Message) finish(text);
}

bool PromptBroker::answerConnectionText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (m_pending != Kind::ConnectionText || trimmed.isEmpty()) return false;
    finish(trimmed);
    return true;
}

void PromptBroker::cancel() {
    finish({});
}

}  // namespace beamlet
