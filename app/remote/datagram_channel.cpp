/*
 * Carries out the text commands that arrive as datagrams and tells the sender when a tap has put
 * the focus in a text field. The socket's receiver calls handle(), which filters by sender,
 * decodes the text, splits it at the first comma and runs the matching action from commandTable().
 * Taps also queue lookNow(), which asks the controller once for all waiting senders and starts a
 * timer per sender for secondLook(). All of this depends on the event loop, and the controller is
 * held by a QPointer because it may go away first.
 */
#include "remote/datagram_channel.h"

#include "remote/mouse_controller.h"

#include <QHash>
#include <QHostAddress>
#include <QStringDecoder>
#include <QTimer>
#include <QVarLengthArray>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>
#include <limits>

namespace beamlet {

// Only the first comma splits: `M,3,-2` gives the name `M` and the argument `3,-2`. Without a
// comma the whole text is the name. Both parts are views into `text` and must not outlive it.
DatagramCommand splitDatagram(QStringView text) {
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) return {text, {}};
    return {text.left(comma), text.mid(comma + 1)};
}

// Text that is not a number counts as 0, so a caller cannot tell it from a real zero; use
// readInteger() where that matters.
double readDecimal(QStringView text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Values that fit 64 bits but not an int are clamped: `70000000000` becomes 2147483647. `5.5`, an
// empty text or a lone sign give nullopt.
std::optional<int> readInteger(QStringView text) {
    const QStringView trimmed = text.trimmed();
    // A sign at most, then ASCII digits only.
    const QStringView digits =
        trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? trimmed.mid(1) : trimmed;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok) return std::nullopt;  // beyond 64 bits: not a number we can read
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

namespace {

// Lives only for one call of an action: the argument views handle()'s decode buffer and the rest
// are references. An action that needs something later has to copy it.
struct Context {
    QStringView argument;
    MouseController& controller;
    DatagramChannel& channel;
    const DatagramPeer& sender;
};

using Action = void (*)(const Context&);

// Name to action. Names are exact: case matters and nothing is trimmed. The keys view string
// literals, so a lookup needs no QString.
const QHash<QStringView, Action>& commandTable() {
    // Built on the first lookup and kept. The lambdas capture nothing, which is what lets them
    // convert to the plain function pointer Action.
    static const QHash<QStringView, Action> table = [] {
        QHash<QStringView, Action> t;
        const auto add = [&t](std::initializer_list<const char16_t*> names, Action action) {
            for (const char16_t* name : names) t.insert(QStringView(name), action);
        };
        add({u"M"}, [](const Context& c) {
            // A pointer motion commits any window or tab switch in progress.
            c.controller.releaseHoldKeys();
            // The first two comma-separated pieces; any further ones are ignored.
            const qsizetype comma = c.argument.indexOf(u',');
            if (comma < 0) return;
            const QStringView rest = c.argument.mid(comma + 1);
            // Without a further comma indexOf() gives -1, and left(-1) returns the whole view: for
            // `3,-2` the rest is `-2` and is read in full.
            c.controller.moveBy(readDecimal(c.argument.left(comma)),
                                readDecimal(rest.left(rest.indexOf(u','))));
        });
        add({u"S"}, [](const Context& c) { c.controller.scroll(readDecimal(c.argument)); });
        add({u"Z"}, [](const Context& c) { c.controller.zoom(readDecimal(c.argument)); });
        add({u"Z_END"}, [](const Context& c) { c.controller.endZoom(); });
        add({u"HS"},
            [](const Context& c) { c.controller.scrollHorizontal(readDecimal(c.argument)); });
        // The argument is passed on untrimmed, so spaces and commas can be typed: `K,,` sends a
        // comma. toString() copies it out of the decode buffer.
        add({u"K"}, [](const Context& c) { c.controller.typeChar(c.argument.toString()); });
        add({u"MIN"}, [](const Context& c) { c.controller.minimizeAll(); });
        add({u"TASKVIEW"}, [](const Context& c) { c.controller.taskView(); });
        add({u"ALT_TAB"}, [](const Context& c) { c.controller.altTab(false); });
        add({u"ALT_TAB_PREV"}, [](const Context& c) { c.controller.altTab(true); });
        add({u"CTRL_TAB"}, [](const Context& c) { c.controller.ctrlTab(false); });
        add({u"CTRL_TAB_PREV"}, [](const Context& c) { c.controller.ctrlTab(true); });
        add({u"RELEASE_KEYS"}, [](const Context& c) { c.controller.releaseHoldKeys(); });
        add({u"DESKTOP_LEFT"}, [](const Context& c) { c.controller.desktopLeft(); });
        add({u"DESKTOP_RIGHT"}, [](const Context& c) { c.controller.desktopRight(); });
        add({u"LDOWN"}, [](const Context& c) { c.controller.leftDown(); });
        // The release comes first, since the tap it completes is what may move the focus. The
        // check itself only queues a look.
        add({u"LUP"}, [](const Context& c) {
            c.controller.leftUp();
            c.channel.checkAndNotifyTextInput(c.sender);
        });
        add({u"RDOWN"}, [](const Context& c) { c.controller.rightDown(); });
        add({u"RUP"}, [](const Context& c) { c.controller.rightUp(); });
        add({u"MEDIA_PLAY"}, [](const Context& c) { c.controller.mediaPlayPause(); });
        add({u"VOL_UP"}, [](const Context& c) { c.controller.volumeUp(); });
        add({u"VOL_DOWN"}, [](const Context& c) { c.controller.volumeDown(); });
        add({u"MUTE"}, [](const Context& c) { c.controller.mute(); });
        // An unreadable level changes nothing. With readDecimal() it would turn into 0 and mute
        // the sound.
        add({u"VOLUME_SET"}, [](const Context& c) {
            if (const auto level = readInteger(c.argument)) c.controller.setVolume(*level);
        });
        add({u"NEXT", u"SKIP_FORWARD", u"ARROW_RIGHT", u"KEY_RIGHT", u"RIGHT"},
            [](const Context& c) { c.controller.nextSlide(); });
        add({u"PREV", u"SKIP_BACKWARD", u"ARROW_LEFT", u"KEY_LEFT", u"LEFT"},
            [](const Context& c) { c.controller.prevSlide(); });
        add({u"MEDIA_NEXT"}, [](const Context& c) { c.controller.mediaNextTrack(); });
        add({u"MEDIA_PREV"}, [](const Context& c) { c.controller.mediaPrevTrack(); });
        add({u"ARROW_UP", u"KEY_UP", u"UP"}, [](const Context& c) { c.controller.arrowUp(); });
        add({u"ARROW_DOWN", u"KEY_DOWN", u"DOWN"},
            [](const Context& c) { c.controller.arrowDown(); });
        add({u"F5"}, [](const Context& c) { c.controller.f5(); });
        add({u"F11"}, [](const Context& c) { c.controller.f11(); });
        add({u"ESC"}, [](const Context& c) { c.controller.escape(); });
        add({u"ALT_F4", u"CLOSE"}, [](const Context& c) { c.controller.altF4(); });
        add({u"CL"}, [](const Context& c) {
            c.controller.click();
            c.channel.checkAndNotifyTextInput(c.sender);
        });
        add({u"CR"}, [](const Context& c) { c.controller.rightClick(); });
        add({u"SCREEN_TOGGLE"}, [](const Context& c) { c.controller.toggleScreenSleep(); });
        add({u"SCREEN_OFF"}, [](const Context& c) { c.controller.turnScreenOff(); });
        add({u"SCREEN_ON"}, [](const Context& c) { c.controller.turnScreenOn(); });
        add({u"BRIGHTNESS_SET"}, [](const Context& c) {
            if (const auto level = readInteger(c.argument)) c.controller.setBrightness(*level);
        });
        add({u"BRIGHTNESS_UP"}, [](const Context& c) { c.controller.brightnessUp(); });
        add({u"BRIGHTNESS_DOWN"}, [](const Context& c) { c.controller.brightnessDown(); });
        // Lookups are case-sensitive, so the lower-case spelling needs its own entry.
        add({u"PRINT", u"print"}, [](const Context& c) { c.controller.printDoc(); });
        add({u"CTRL_C", u"COPY"}, [](const Context& c) { c.controller.copy(); });
        add({u"CTRL_V", u"PASTE"}, [](const Context& c) { c.controller.paste(); });
        add({u"CTRL_A", u"SELECT_ALL"}, [](const Context& c) { c.controller.selectAll(); });
        return t;
    }();
    return table;
}

}  // namespace

DatagramChannel::DatagramChannel(std::unique_ptr<DatagramSocket> socket,
                                 MouseController* controller, SenderFilter isKnownSender,
                                 std::chrono::milliseconds secondLook, QObject* parent)
    : QObject(parent),
      m_socket(std::move(socket)),
      m_controller(controller),
      m_isKnownSender(std::move(isKnownSender)),
      m_secondLook(secondLook) {
    // Without a socket the channel is still constructed, but no datagram ever reaches it.
    if (!m_socket) return;
    m_socket->setReceiver([this](QByteArrayView payload, const DatagramPeer& sender) {
        handle(payload, sender);
        Q_EMIT datagramHandled();
    });
}

DatagramChannel::~DatagramChannel() = default;

// Converts the address only when it differs from the previous sender's; the port is ignored, as
// the text does not contain it. The returned reference is to m_text, which the next call with
// another address overwrites.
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
    // Up to 256 characters fit in the object itself; a longer payload makes it allocate.
    // requiredSpace() is an upper bound, so the real end of the text is what appendToBuffer()
    // returns.
    QVarLengthArray<QChar, 256> buffer(decoder.requiredSpace(payload.size()));
    const QChar* end = decoder.appendToBuffer(buffer.data(), payload);
    if (decoder.hasError()) {
        qWarning("Unhandled error in datagram handler: payload is not UTF-8");
        return;
    }
    const DatagramCommand command = splitDatagram(QStringView(buffer.data(), end));
    // An unknown name yields a null pointer, and the datagram is silently ignored.
    const Action action = commandTable().value(command.name);
    if (!action) return;
    // Nothing may be thrown into the socket's read loop. In the POSIX version an exception would
    // skip the code that resets `reading`, and later wake-ups would then disable the notifier
    // instead of reading.
    try {
        action(Context{command.argument, *m_controller, *this, sender});
    } catch (const std::exception& e) {
        qWarning("Unhandled error in datagram handler: %s", e.what());
    } catch (...) {
        qWarning("Unhandled error in datagram handler");
    }
}

void DatagramChannel::checkAndNotifyTextInput(const DatagramPeer& sender) {
    if (!m_controller) return;
    // Peers are compared with their port, because the notice goes back to that port. Five quick
    // taps from one phone leave one entry here and one queued call.
    if (std::find(m_lookFor.begin(), m_lookFor.end(), sender) == m_lookFor.end())
        m_lookFor.push_back(sender);
    if (!m_lookQueued) {
        m_lookQueued = true;
        QMetaObject::invokeMethod(this, &DatagramChannel::lookNow, Qt::QueuedConnection);
    }
}

void DatagramChannel::lookNow() {
    // The flag and the list are reset before the controller is asked, so a tap that comes in
    // meanwhile queues a look of its own.
    m_lookQueued = false;
    const std::vector<DatagramPeer> senders = std::exchange(m_lookFor, {});
    if (!m_controller) return;
    const bool active = m_controller->isTextInputActive();
    for (const DatagramPeer& sender : senders) {
        if (active) notify(sender);
        // Scheduled whether or not a field was active, so a sender may be told twice.
        scheduleSecondLook(sender);
    }
}

// Keeps at most one pending timer per sender. With a wait of 300 ms, looks at 0 and 200 ms lead to
// a single second look at 500 ms.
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
        // The entry goes first, so scheduleSecondLook() cannot restart a timer that is about to be
        // deleted. The deletion is deferred because this runs inside the timer's own signal.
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
    // Static, with its parameters taken by value, because the coroutine may outlive the channel
    // and the timer's lambda. The channel is therefore tested again after the await.
    try {
        if (!controller) co_return;
        const bool active = co_await controller->isTextInputActiveAsync();
        if (active && channel) channel->notify(sender);
    } catch (...) {
    }
}

// Both looks end here. The view's length stops before the terminating zero, so 13 bytes are sent.
void DatagramChannel::notify(const DatagramPeer& to) {
    // A failed send is not the sender's problem: it just gets no keyboard.
    m_socket->send(QByteArrayView(kKeyboardShow), to);
}

}  // namespace beamlet
