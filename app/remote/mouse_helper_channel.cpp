/*
 * Carries one yes-or-no question over a method channel: one function registers a callback as the
 * answering side, the other invokes the same method and reads the reply as a bool.
 */
#include "remote/mouse_helper_channel.h"

#include "core/method_channel.h"

namespace beamlet {

void installMouseHelperChannel(QObject* context, std::function<bool()> probe) {
    MethodChannel::setHandler(QString::fromLatin1(kMouseHelperChannel), context,
                              [probe = std::move(probe)](const QString& method, const QVariant&) {
                                  if (method != QLatin1String(kIsTextInputActiveMethod))
                                      return MethodReply::notImplemented();
                                  return MethodReply::success(probe());
                              });
}

QCoro::Task<bool> askHostTextInputActive() {
    // As locals of the coroutine, both strings live until the answer has come.
    const QString channel = QString::fromLatin1(kMouseHelperChannel);
    const QString method = QString::fromLatin1(kIsTextInputActiveMethod);
    const QVariant answer = co_await MethodChannel::invoke(channel, method);
    co_return answer.isValid() && answer.toBool();
}

}  // namespace beamlet
