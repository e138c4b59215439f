/*
 * Carries method calls between parts of the process through a mutex-guarded table of named
 * handlers. invoke() copies the channel's registration, queues the handler on the event loop of
 * its context object and suspends on a future. The handler's answer travels back through shared
 * storage, which the resumed coroutine turns into a return value or a MethodCallError. The handler
 * runs without the table's lock held, so it may itself install handlers or make calls.
 */
#include "core/method_channel.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <optional>

namespace beamlet {

MethodReply MethodReply::success(QVariant value) {
    return {Kind::Success, std::move(value), {}, {}};
}

MethodReply MethodReply::error(QString code, QString message) {
    return {Kind::Error, {}, std::move(code), std::move(message)};
}

// Relies on the default kind of a MethodReply being NotImplemented.
MethodReply MethodReply::notImplemented() {
    return {};
}

MethodCallError::MethodCallError(Kind kind, const QString& detail)
    : std::runtime_error(detail.toStdString()), m_kind(kind) {}

namespace {

struct Registration {
    QPointer<QObject> context;
    MethodChannel::Handler handler;
};

struct Registry {
    QMutex mutex;
    QHash<QString, Registration> channels;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Returns a copy, so replacing or removing the handler afterwards does not disturb a call that
// already holds it. An unknown channel gives an empty registration.
Registration registrationOf(const QString& channel) {
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    return r.channels.value(channel);
}

}  // namespace

void MethodChannel::setHandler(const QString& channel, QObject* context, Handler handler) {
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    if (!context || !handler)
        r.channels.remove(channel);
    else
        r.channels.insert(channel, {context, std::move(handler)});
}

QCoro::Task<QVariant> MethodChannel::invoke(QString channel, QString method, QVariant arguments) {
    const Registration registration = registrationOf(channel);
    // The context pointer turns null when its object is destroyed, so a registration still in the
    // table is refused here too.
    if (!registration.context || !registration.handler)
        throw MethodCallError(MethodCallError::Kind::NoHandler,
                              QStringLiteral("No handler on channel ") + channel);

    // The reply is written on the handler's thread before the promise finishes, and read here
    // only after that. A call the handler never gets to (its context went away first) drops
    // the promise unfinished, which cancels it and leaves the reply empty.
    auto reply = std::make_shared<std::optional<MethodReply>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> answered = promise->future();
    promise->start();
    // Queued even when caller and handler share a thread, so the handler never runs inside
    // invoke() itself but needs its context's event loop to be running.
    QMetaObject::invokeMethod(
        registration.context.data(),
        [handler = registration.handler, method, arguments, reply, promise] {
            // An exception must not leave this block: it would escape into the event loop, and the
            // promise would not be finished below.
            try {
                *reply = handler(method, arguments);
            } catch (const std::exception& e) {
                *reply = MethodReply::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
            } catch (...) {
                *reply = MethodReply::error(QStringLiteral("error"));
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    co_await answered;

    if (!reply->has_value())
        throw MethodCallError(
            MethodCallError::Kind::NoHandler,
            QStringLiteral("The handler of ") + channel + QStringLiteral(" went away"));
    const MethodReply answer = **reply;
    switch (answer.kind) {
        case MethodReply::Kind::Success:
            co_return answer.value;
        case MethodReply::Kind::NotImplemented:
            throw MethodCallError(MethodCallError::Kind::NotImplemented,
                                  method + QStringLiteral(" is not implemented on ") + channel);
        case MethodReply::Kind::Error:
            break;
    }
    // A handler that throws with the text "disk full" arrives here as "error: disk full".
    throw MethodCallError(MethodCallError::Kind::Failed,
                          answer.errorCode + QStringLiteral(": ") + answer.errorMessage);
}

}  // namespace beamlet
