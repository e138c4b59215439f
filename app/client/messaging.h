#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace beamlet {

class ClientPrompts;
class LocalDevice;
class Notifier;

namespace client {

// What sending a chat message works with; `self` is null once the home screen closed.
struct MessageContext {
    QPointer<LocalDevice> self;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<ClientPrompts> prompts;
};

// Asks for a chat message and posts it to each target. Never throws.
QCoro::Task<> sendText(MessageContext context, QStringList targets);

}  // namespace client
}  // namespace beamlet
