#pragma once

#include "core/prompts.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <memory>
#include <optional>

namespace beamlet::test {

// Answers every prompt with what the test set; `fail` makes the pickers throw.
class FakePrompts : public ClientPrompts {
public:
    QCoro::Task<std::optional<QList<PickedFile>>> pickFiles() override;
    QCoro::Task<std::optional<QString>> pickFolder() override;
    QCoro::Task<std::optional<QString>> askMessage() override;
    QCoro::Task<std::optional<QString>> askConnectionText() override;

    std::optional<QList<PickedFile>> files;
    std::optional<QString> folder;
    std::optional<QString> message;
    std::optional<QString> connectionText;
    QString fail;  // non-empty: pickers throw with this text
};

// A picked file as the platform picker reports it.
PickedFile pickedFile(const QString& path);

// One request a stub peer received.
struct StubRequest {
    QByteArray method;
    QByteArray target;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    qint64 bodySize = 0;
};

// A loopback HTTP peer that answers every request with the same status and body, or never
// answers at all. It reads whole requests (keep-alive included); with `discardBodies` it counts
// the body bytes without keeping them.
class StubPeer : public QObject {
public:
    StubPeer();
    quint16 port() const { return m_server.serverPort(); }

    int status = 200;
    QByteArray replyBody = "OK";
    bool silent = false;
    bool discardBodies = false;
    // Closes each connection after its answer without saying so, as a peer whose idle
    // connections time out does.
    bool closeAfterReply = false;
    QList<StubRequest> requests;
    // Shared by several stubs so a test sees the order across them: "{tag} {x-file-name}".
    std::shared_ptr<QStringList> journal;
    QString tag;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
};

}  // namespace beamlet::test
