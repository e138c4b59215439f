/*
 * Serves remote-control commands sent as JSON over HTTP. A request passes the sender check, then
 * its body is read and its action looked up, first among the key chords and then in a table of
 * functions that call the controller. Problems with the body or the input surface as exceptions
 * and become one plain 500 reply. A click is answered later than other commands, with a report on
 * whether a text field is active. The controller may vanish during a wait, so it is tested again
 * before each use.
 */
#include "remote/mouse_http_handler.h"

#include "remote/mouse_controller.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <cmath>
#include <stdexcept>

namespace beamlet {

namespace {

// The level used when brightness_set comes without a value.
constexpr int kDefaultBrightness = 80;

// Thrown for a malformed command; handleMouse catches it and its text does not reach the sender.
class BadCommand : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A missing key and a number written as a string are both refused, so "5" in quotes throws.
double number(const QJsonObject& command, const QString& key) {
    const QJsonValue value = command.value(key);
    if (!value.isDouble()) throw BadCommand("not a number: " + key.toStdString());
    return value.toDouble();
}

using Action = void (*)(MouseController&, const QJsonObject&);

// Built once, on the first call, and only read afterwards. Names match exactly, case included,
// which is why some actions are listed in several spellings. The lambdas capture nothing, so they
// convert to plain function pointers.
const QHash<QString, Action>& actionTable() {
    static const QHash<QString, Action> table = [] {
        QHash<QString, Action> t;
        const auto add = [&t](std::initializer_list<const char*> names, Action action) {
            for (const char* name : names) t.insert(QString::fromLatin1(name), action);
        };
        add({"move"}, [](MouseController& mc, const QJsonObject& c) {
            // Both numbers are read before the move, so a bad dy leaves the pointer where it was.
            const double dx = number(c, QStringLiteral("dx"));
            const double dy = number(c, QStringLiteral("dy"));
            mc.moveBy(dx, dy);
        });
        add({"click"}, [](MouseController& mc, const QJsonObject&) { mc.click(); });
        add({"right_click"}, [](MouseController& mc, const QJsonObject&) { mc.rightClick(); });
        add({"screen_toggle"},
            [](MouseController& mc, const QJsonObject&) { mc.toggleScreenSleep(); });
        add({"screen_off"}, [](MouseController& mc, const QJsonObject&) { mc.turnScreenOff(); });
        add({"screen_on"}, [](MouseController& mc, const QJsonObject&) { mc.turnScreenOn(); });
        add({"brightness_set"}, [](MouseController& mc, const QJsonObject& c) {
            const QJsonValue value = c.value(QStringLiteral("value"));
            // Missing and null mean the default; any other value that is not a number throws in
            // the next step.
            if (value.isUndefined() || value.isNull()) return mc.setBrightness(kDefaultBrightness);
            // Truncated toward zero; beyond the int range it is clamped to 0..100 anyway.
            const double level = std::trunc(number(c, QStringLiteral("value")));
            // The clamp comes before the cast, which is undefined for a double outside the int
            // range. 79.9 becomes 79; 1e12 becomes 1000 here and 100 in setBrightness.
            mc.setBrightness(int(std::clamp(level, -1000.0, 1000.0)));
        });
        add({"brightness_up"}, [](MouseController& mc, const QJsonObject&) { mc.brightnessUp(); });
        add({"brightness_down"},
            [](MouseController& mc, const QJsonObject&) { mc.brightnessDown(); });
        add({"media_next", "MEDIA_NEXT"},
            [](MouseController& mc, const QJsonObject&) { mc.mediaNextTrack(); });
        add({"media_prev", "MEDIA_PREV"},
            [](MouseController& mc, const QJsonObject&) { mc.mediaPrevTrack(); });
        add({"volume_up", "vol_up", "VOL_UP"},
            [](MouseController& mc, const QJsonObject&) { mc.volumeUp(); });
        add({"volume_down", "vol_down", "VOL_DOWN"},
            [](MouseController& mc, const QJsonObject&) { mc.volumeDown(); });
        add({"mute", "MUTE", "volume_mute"},
            [](MouseController& mc, const QJsonObject&) { mc.mute(); });
        add({"media_play", "play", "MEDIA_PLAY"},
            [](MouseController& mc, const QJsonObject&) { mc.mediaPlayPause(); });
        return t;
    }();
    return table;
}

// Carries out the command; answers whether it was a click, whose reply reports a text field.
bool carryOut(MouseController& controller, const QString& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw BadCommand("body is not a JSON object");
    const QJsonObject command = document.object();
    const QJsonValue action = command.value(QStringLiteral("action"));
    // A command without a string action does nothing and still gets the plain OK reply.
    if (!action.isString()) return false;
    const QString name = action.toString();
    // A name known to both lookups goes to the chord. A name known to neither gives a null
    // function pointer and is ignored without an error.
    if (const std::optional<KeyChord> chord = httpChord(name))
        controller.pressChord(*chord);
    else if (const Action run = actionTable().value(name))
        run(controller, command);
    return name == QLatin1String("click");
}

http::Response forbidden() {
    return http::Response::text(403, QStringLiteral("Forbidden"));
}

// The controller is held weakly: the route table may outlive it, and then nobody is obeyed.
QCoro::Task<http::Response> handleMouse(http::Request& request,
                                        QPointer<MouseController> controller,
                                        SenderFilter isKnownSender,
                                        std::chrono::milliseconds clickReport) {
    // Checked before the body is read. A missing filter refuses every sender.
    if (!controller || !isKnownSender || !isKnownSender(request.remoteAddress))
        co_return forbidden();
    bool failed = false;
    bool gone = false;
    bool wasClick = false;
    try {
        const QString body = co_await request.readText();
        // Reading the body may suspend, and the controller can be destroyed meanwhile.
        if (controller)
            wasClick = carryOut(*controller, body);
        else
            gone = true;
    } catch (...) {
        failed = true;
    }
    if (gone) co_return forbidden();
    if (failed) co_return http::Response::text(500, QStringLiteral("Error"));
    if (!wasClick) co_return http::Response::text(200, QStringLiteral("OK"));

    // A precise timer: a coarse one may fire a few milliseconds early.
    QTimer wait;
    wait.setTimerType(Qt::PreciseTimer);
    wait.setSingleShot(true);
    wait.start(clickReport);
    // Gives the click time to take effect before the text field is asked about.
    co_await wait;
    bool textInput = false;
    // If the controller went away during the wait, the reply is still a success with text_input
    // false, since the click was carried out.
    if (controller) textInput = co_await controller->isTextInputActiveAsync();
    const QString json = QStringLiteral("{\"status\":\"OK\",\"text_input\":%1}")
                             .arg(textInput ? QLatin1String("true") : QLatin1String("false"));
    co_return http::Response::text(200, json, "application/json");
}

}  // namespace

http::Handler makeMouseHandler(QPointer<MouseController> controller, SenderFilter isKnownSender,
                               std::chrono::milliseconds clickReport) {
    // The coroutine keeps its own copies, so it outlives this handler object.
    return [controller, isKnownSender = std::move(isKnownSender),
            clickReport](http::Request& request) {
        return handleMouse(request, controller, isKnownSender, clickReport);
    };
}

// Needs no controller: every request is refused with its body unread.
http::Handler forbiddenMouseHandler() {
    return [](http::Request&) -> QCoro::Task<http::Response> { co_return forbidden(); };
}

}  // namespace beamlet
