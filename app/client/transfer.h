#pragma once

#include "client/peer_http_client.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace beamlet {

class ClientPrompts;
class HistoryList;
class LocalDevice;
class Notifier;
class TransferDisplay;

namespace client {

// What sending files works with. The pointers are null once the home screen closed; a transfer
// then goes on without touching anything shown.
struct TransferContext {
    QPointer<LocalDevice> self;
    QPointer<TransferDisplay> transfer;
    QPointer<HistoryList> history;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<ClientPrompts> prompts;
    ClientTimeouts timeouts = ClientTimeouts::transfer();
};

// Uploads the picked files, or every file of the picked folder, to each target ("ip" fields).
// Never throw.
QCoro::Task<> sendFile(TransferContext context, QStringList targets);
QCoro::Task<> sendFolder(TransferContext context, QStringList targets);

}  // namespace client
}  // namespace beamlet
