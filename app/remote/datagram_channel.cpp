#include "remote/datagram_channel.h"

#include "remote/mouse_controller.h"

#include <QHash>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUdpSocket>

#include <QCoro/QCoroTask>

#include <exception>
#include <limits>

namespace beamlet {

using MC = MouseController;

DatagramCommand splitDatagram(const QString& text) {
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) return {text, {}};
    return {text.left(comma), text.mid(comma + 1)};
}

double readDecimal(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

std::optional<int> readInteger(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!integer.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok) return std::nullopt;  // beyond 64 bits: not a number we can read
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

namespace {

struct Context {
    const QString& argument;
    DatagramChannel& channel;
    const QHostAddress& sender;
    quint16 port;
};

using Action = void (*)(const Context&);

// Name to action. Names are exact: case matters and nothing is trimmed.
const QHash<QString, Action>& commandTable() {
    static const QHash<QString, Action> table = [] {
        QHash<QString, Action> t;
        const auto add = [&t](std::initializer_list<const char*> names, Action action) {
            for (const char* name : names) t.insert(QString::fromLatin1(name), action);
        };
        add({"M"}, [](const Context& c) {
            // A pointer motion commits any window or tab switch in progress.
            MC::releaseHoldKeys();
            const QStringList pieces = c.argument.split(QLatin1Char(','));
            if (pieces.size() < 2) return;
            MC::moveBy(readDecimal(pieces[0]), readDecimal(pieces[1]));
        });
        add({"S"}, [](const Context& c) { MC::scroll(readDecimal(c.argument)); });
        add({"Z"}, [](const Context& c) { MC::zoom(readDecimal(c.argument)); });
        add({"Z_END"}, [](const Context&) { MC::endZoom(); });
        add({"HS"}, [](const Context& c) { MC::scrollHorizontal(readDecimal(c.argument)); });
        add({"K"}, [](const Context& c) { MC::typeChar(c.argument); });
        add({"MIN"}, [](const Context&) { MC::minimizeAll(); });
        add({"TASKVIEW"}, [](const Context&) { MC::taskView(); });
        add({"ALT_TAB"}, [](const Context&) { MC::altTab(false); });
        add({"ALT_TAB_PREV"}, [](const Context&) { MC::altTab(true); });
        add({"CTRL_TAB"}, [](const Context&) { MC::ctrlTab(false); });
        add({"CTRL_TAB_PREV"}, [](const Context&) { MC::ctrlTab(true); });
        add({"RELEASE_KEYS"}, [](const Context&) { MC::releaseHoldKeys(); });
        add({"DESKTOP_LEFT"}, [](const Context&) { MC::desktopLeft(); });
        add({"DESKTOP_RIGHT"}, [](const Context&) { MC::desktopRight(); });
        add({"LDOWN"}, [](const Context&) { MC::leftDown(); });
        add({"LUP"}, [](const Context& c) {
            MC::leftUp();
            c.channel.checkAndNotifyTextInput(c.sender, c.port);
        });
        add({"RDOWN"}, [](const Context&) { MC::rightDown(); });
        add({"RUP"}, [](const Context&) { MC::rightUp(); });
        add({"MEDIA_PLAY"}, [](const Context&) { MC::mediaPlayPause(); });
        add({"VOL_UP"}, [](const Context&) { MC::volumeUp(); });
        add({"VOL_DOWN"}, [](const Context&) { MC::volumeDown(); });
        add({"MUTE"}, [](const Context&) { MC::mute(); });
        add({"VOLUME_SET"}, [](const Context& c) {
            if (const auto level = readInteger(c.argument)) MC::setVolume(*level);
        });
        add({"NEXT", "SKIP_FORWARD", "ARROW_RIGHT", "KEY_RIGHT", "RIGHT"},
            [](const Context&) { MC::nextSlide(); });
        add({"PREV", "SKIP_BACKWARD", "ARROW_LEFT", "KEY_LEFT", "LEFT"},
            [](const Context&) { MC::prevSlide(); });
        add({"MEDIA_NEXT"}, [](const Context&) { MC::mediaNextTrack(); });
        add({"MEDIA_PREV"}, [](const Context&) { MC::mediaPrevTrack(); });
        add({"ARROW_UP", "KEY_UP", "UP"}, [](const Context&) { MC::arrowUp(); });
        add({"ARROW_DOWN", "KEY_DOWN", "DOWN"}, [](const Context&) { MC::arrowDown(); });
        add({"F5"}, [](const Context&) { MC::f5(); });
        add({"F11"}, [](const Context&) { MC::f11(); });
        add({"ESC"}, [](const Context&) { MC::escape(); });
        add({"ALT_F4", "CLOSE"}, [](const Context&) { MC::altF4(); });
        add({"CL"}, [](const Context& c) {
            MC::click();
            c.channel.checkAndNotifyTextInput(c.sender, c.port);
        });
        add({"CR"}, [](const Context&) { MC::rightClick(); });
        add({"SCREEN_TOGGLE"}, [](const Context&) { MC::toggleScreenSleep(); });
        add({"SCREEN_OFF"}, [](const Context&) { MC::turnScreenOff(); });
        add({"SCREEN_ON"}, [](const Context&) { MC::turnScreenOn(); });
        add({"BRIGHTNESS_SET"}, [](const Context& c) {
            if (const auto level = readInteger(c.argument)) MC::setBrightness(*level);
        });
        add({"BRIGHTNESS_UP"}, [](const Context&) { MC::brightnessUp(); });
        add({"BRIGHTNESS_DOWN"}, [](const Context&) { MC::brightnessDown(); });
        add({"PRINT", "print"}, [](const Context&) { MC::printDoc(); });
        add({"CTRL_C", "COPY"}, [](const Context&) { MC::copy(); });
        add({"CTRL_V", "PASTE"}, [](const Context&) { MC::paste(); });
        add({"CTRL_A", "SELECT_ALL"}, [](const Context&) { MC::selectAll(); });
        return t;
    }();
    return table;
}

}  // namespace

DatagramChannel::DatagramChannel(QUdpSocket* socket, SenderFilter isKnownSender, QObject* parent)
    : QObject(parent), m_socket(socket), m_isKnownSender(std::move(isKnownSender)) {
    m_socket->setParent(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &DatagramChannel::readPending);
}

void DatagramChannel::readPending() {
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (datagram.isValid())
            handle(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
        Q_EMIT datagramHandled();
    }
}

void DatagramChannel::handle(const QByteArray& payload, const QHostAddress& sender, quint16 port) {
    if (payload.isEmpty()) return;
    if (!m_isKnownSender || !m_isKnownSender(senderAddressText(sender))) return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(payload);
    if (decoder.hasError()) {
        qWarning("Unhandled error in datagram handler: payload is not UTF-8");
        return;
    }
    const DatagramCommand command = splitDatagram(text);
    const Action action = commandTable().value(command.name);
    if (!action) return;
    try {
        action(Context{command.argument, *this, sender, port});
    } catch (const std::exception& e) {
        qWarning("Unhandled error in datagram handler: %s", e.what());
    } catch (...) {
        qWarning("Unhandled error in datagram handler");
    }
}

void DatagramChannel::checkAndNotifyTextInput(const QHostAddress& address, quint16 port) {
    if (MC::isTextInputActive()) notify(address, port);
    QTimer::singleShot(kSecondLookMs, this,
                       [this, address, port] { secondLook(this, address, port); });
}

// The delayed look also asks the host program, which may see a focus change the first look
// could not. Not awaited by anyone, so it catches everything itself.
QCoro::Task<> DatagramChannel::secondLook(QPointer<DatagramChannel> channel, QHostAddress address,
                                          quint16 port) {
    try {
        const bool active = co_await MC::isTextInputActiveAsync();
        if (active && channel) channel->notify(address, port);
    } catch (...) {
    }
}

void DatagramChannel::notify(const QHostAddress& address, quint16 port) {
    // A failed send is not the sender's problem: it just gets no keyboard.
    m_socket->writeDatagram(QByteArray(kKeyboardShow), address, port);
}

}  // namespace beamlet
