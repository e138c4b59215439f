#include "remote/datagram_channel.h"

#include "remote/mouse_controller.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QTimer>
#include <QVarLengthArray>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>

namespace beamlet {

DatagramChannel::DatagramChannel(std::unique_ptr<DatagramSocket> socket,
                                 MouseController* controller, SenderFilter isKnownSender,
                                 std::chrono::milliseconds secondLook, QObject* parent)
    : QObject(parent),
      m_socket(std::move(socket)),
      m_controller(controller),
      m_isKnownSender(std::move(isKnownSender)),
      m_secondLook(secondLook) {
    if (!m_socket) return;
    m_socket->setReceiver([this](QByteArrayView payload, const DatagramPeer& sender) {
        handle(payload, sender);
        Q_EMIT datagramHandled();
    });
}

DatagramChannel::~DatagramChannel() = default;

const QString& DatagramChannel::addressText(const DatagramPeer& sender) {
    if (!m_textPeer || !m_textPeer->sameAddress(sender)) {
        m_text = senderAddressText(sender.hostAddress());
        m_textPeer = sender;
    }
    return m_text;
}

void DatagramChannel::handle(QByteArrayView payload, const DatagramPeer& sender) {
    if (payload.isEmpty() || !m_controller) return;
    // The filter is asked every time: the list of known devices may have changed since.
    if (!m_isKnownSender || !m_isKnownSender(addressText(sender))) return;
    // Decoded onto the stack: a pointer motion should not cost an allocation.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QVarLengthArray<QChar, 256> buffer(decoder.requiredSpace(payload.size()));
    const QChar* end = decoder.appendToBuffer(buffer.data(), payload);
    if (decoder.hasError()) {
        qWarning("Unhandled error in datagram handler: payload is not UTF-8");
        return;
    }
    // A tap asks whether a text field got the focus, and tells the sender if so.
    struct Taps final : TapListener {
        DatagramChannel& channel;
        const DatagramPeer& sender;
        Taps(DatagramChannel& c, const DatagramPeer& s) : channel(c), sender(s) {}
        void tapped() override { channel.checkAndNotifyTextInput(sender); }
    } taps(*this, sender);
    try {
        runRemoteCommand(QStringView(buffer.data(), end), *m_controller, taps);
    } catch (const std::exception& e) {
        qWarning("Unhandled error in datagram handler: %s", e.what());
    } catch (...) {
        qWarning("Unhandled error in datagram handler");
    }
}

void DatagramChannel::checkAndNotifyTextInput(const DatagramPeer& sender) {
    if (!m_controller) return;
    if (std::find(m_lookFor.begin(), m_lookFor.end(), sender) == m_lookFor.end())
        m_lookFor.push_back(sender);
    if (!m_lookQueued) {
        m_lookQueued = true;
        QMetaObject::invokeMethod(this, &DatagramChannel::lookNow, Qt::QueuedConnection);
    }
}

void DatagramChannel::lookNow() {
    m_lookQueued = false;
    const std::vector<DatagramPeer> senders = std::exchange(m_lookFor, {});
    if (!m_controller) return;
    const bool active = m_controller->isTextInputActive();
    for (const DatagramPeer& sender : senders) {
        if (active) notify(sender);
        scheduleSecondLook(sender);
    }
}

void DatagramChannel::scheduleSecondLook(const DatagramPeer& sender) {
    for (const auto& [peer, timer] : m_secondLooks) {
        if (peer == sender) {
            timer->start();  // from the latest tap on
            return;
        }
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_secondLook);
    connect(timer, &QTimer::timeout, this, [this, sender, timer] {
        std::erase_if(m_secondLooks, [timer](const auto& entry) { return entry.second == timer; });
        timer->deleteLater();
        secondLook(this, m_controller, sender);
    });
    m_secondLooks.emplace_back(sender, timer);
    timer->start();
}

// The delayed look also asks the host program, which may see a focus change the first look
// could not. Not awaited by anyone, so it catches everything itself.
QCoro::Task<> DatagramChannel::secondLook(QPointer<DatagramChannel> channel,
                                          QPointer<MouseController> controller,
                                          DatagramPeer sender) {
    try {
        if (!controller) co_return;
        const bool active = co_await controller->isTextInputActiveAsync();
        if (active && channel) channel->notify(sender);
    } catch (...) {
    }
}

void DatagramChannel::notify(const DatagramPeer& to) {
    // A failed send is not the sender's problem: it just gets no keyboard.
    m_socket->send(QByteArrayView(kKeyboardShow), to);
}

}  // namespace beamlet
