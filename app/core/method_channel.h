#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace beamlet {

// What a method-channel handler answers.
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;  // the result, with Success
    QString errorCode;
    QString errorMessage;

    static MethodReply success(QVariant value);
    static MethodReply error(QString code, QString message = {});
    static MethodReply notImplemented();
};

// Why a method call has no result.
class MethodCallError : public std::runtime_error {
public:
    enum class Kind {
        NoHandler,       // nobody answers on the channel, or the handler went away
        NotImplemented,  // the handler does not know the method
        Failed,          // the handler answered with an error
    };
    MethodCallError(Kind kind, const QString& detail);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Named channels inside the process: one part of the program answers method calls there for
// another, possibly on another thread. A handler runs on the thread of its context object; the
// caller resumes on its own event loop when the answer is back.
class MethodChannel {
public:
    using Handler = std::function<MethodReply(const QString& method, const QVariant& arguments)>;

    // Installs the channel's handler, replacing any earlier one; a null handler removes it. The
    // handler stops answering when its context object is destroyed.
    static void setHandler(const QString& channel, QObject* context, Handler handler);

    // The handler's result for the call. Throws MethodCallError when there is none.
    static QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments = {});
};

}  // namespace beamlet
