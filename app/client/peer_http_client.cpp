#include "client/peer_http_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace beamlet {

using namespace std::chrono_literals;

namespace {

std::optional<std::chrono::milliseconds> g_timeoutCap;

std::chrono::milliseconds capped(std::chrono::milliseconds value) {
    return g_timeoutCap && *g_timeoutCap < value ? *g_timeoutCap : value;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool isConnectFailure(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:  // unreachable host or network
            return true;
        default:
            return false;
    }
}

QNetworkRequest makeRequest(const QUrl& url, const RawHeaders& headers) {
    QNetworkRequest request(url);
    // Statuses are ours to judge: a redirect is not followed but reported as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    return request;
}

}  // namespace

ClientTimeouts ClientTimeouts::pairing() {
    return {capped(15s), capped(15s), capped(15s)};
}

ClientTimeouts ClientTimeouts::transfer() {
    return {capped(30s), capped(2h), capped(2h)};
}

ClientTimeouts ClientTimeouts::messages() {
    return {capped(10s), capped(10s), capped(10s)};
}

void capClientTimeoutsForTesting(std::optional<std::chrono::milliseconds> cap) {
    g_timeoutCap = cap;
}

PeerHttpClient::PeerHttpClient(ClientTimeouts timeouts)
    : m_timeouts(timeouts), m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setProxy(QNetworkProxy::NoProxy);
}

PeerHttpClient::~PeerHttpClient() = default;

QCoro::Task<PeerReply> PeerHttpClient::post(QUrl url, RawHeaders headers, QByteArray body) {
    QNetworkRequest request = makeRequest(url, headers);
    co_return co_await run(m_manager->post(request, body), {});
}

QCoro::Task<PeerReply> PeerHttpClient::postFile(QUrl url, RawHeaders headers, QString path,
                                                qint64 size, UploadProgress progress) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw PeerRequestError(PeerRequestError::Kind::Client,
                               QStringLiteral("Cannot read %1: %2").arg(path, file->errorString()));
    QNetworkRequest request = makeRequest(url, headers);
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    // A random-access device with a known length: the client reads it in chunks as it sends.
    QNetworkReply* reply = m_manager->post(request, file.get());
    file.release()->setParent(reply);
    co_return co_await run(reply, std::move(progress));
}

QCoro::Task<PeerReply> PeerHttpClient::run(QNetworkReply* rawReply, UploadProgress progress) {
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(rawReply);
    enum class Phase { Connecting, Sending, Receiving };
    Phase phase = Phase::Connecting;
    std::optional<Phase> timedOutIn;

    // Each phase may go this long without any progress; the timer is the connections'
    // context, so they end with this frame.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    const auto arm = [&] {
        const auto limit = phase == Phase::Connecting ? m_timeouts.connect
                           : phase == Phase::Sending  ? m_timeouts.send
                                                      : m_timeouts.receive;
        watchdog.start(limit);
    };
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOutIn = phase;
        // Queued: aborting finishes the reply at once, which would end this frame, and with it
        // the timer, inside the timer's own signal.
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QObject::connect(
        reply.get(), &QNetworkReply::uploadProgress, &watchdog, [&](qint64 sent, qint64 total) {
            if (phase != Phase::Receiving)
                phase = total >= 0 && sent >= total ? Phase::Receiving : Phase::Sending;
            arm();
            if (progress) progress(sent, total);
        });
    const auto receiving = [&] {
        phase = Phase::Receiving;
        arm();
    };
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &watchdog, receiving);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &watchdog, receiving);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &watchdog, receiving);
    arm();

    co_await qCoro(reply.get()).waitForFinished();
    watchdog.stop();

    const QString url = reply->url().toString();
    if (timedOutIn) {
        const QString what = *timedOutIn == Phase::Connecting ? QStringLiteral("Connection")
                             : *timedOutIn == Phase::Sending  ? QStringLiteral("Send")
                                                              : QStringLiteral("Receive");
        throw PeerRequestError(PeerRequestError::Kind::TimedOut,
                               QStringLiteral("%1 timed out (%2)").arg(what, url));
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        const auto kind = isConnectFailure(error) ? PeerRequestError::Kind::CannotConnect
                                                  : PeerRequestError::Kind::Client;
        QString message = reply->errorString();
        if (message.isEmpty())
            message = QStringLiteral("Network error %1 (%2)").arg(error).arg(url);
        throw PeerRequestError(kind, message);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw PeerRequestError(PeerRequestError::Kind::Client,
                               QStringLiteral("Error transferring %1 - server replied status %2")
                                   .arg(url)
                                   .arg(status));
    PeerReply result;
    result.status = status;
    result.body = reply->readAll();
    co_return result;
}

}  // namespace beamlet
