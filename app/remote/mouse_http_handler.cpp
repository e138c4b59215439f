#include "remote/mouse_http_handler.h"

#include "remote/mouse_controller.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <cmath>
#include <stdexcept>

namespace beamlet {

using MC = MouseController;

namespace {

constexpr int kDefaultBrightness = 80;

class BadCommand : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

double number(const QJsonObject& command, const QString& key) {
    const QJsonValue value = command.value(key);
    if (!value.isDouble()) throw BadCommand("not a number: " + key.toStdString());
    return value.toDouble();
}

using Action = void (*)(const QJsonObject&);

const QHash<QString, Action>& actionTable() {
    static const QHash<QString, Action> table = [] {
        QHash<QString, Action> t;
        const auto add = [&t](std::initializer_list<const char*> names, Action action) {
            for (const char* name : names) t.insert(QString::fromLatin1(name), action);
        };
        add({"move"}, [](const QJsonObject& c) {
            const double dx = number(c, QStringLiteral("dx"));
            const double dy = number(c, QStringLiteral("dy"));
            MC::moveBy(dx, dy);
        });
        add({"click"}, [](const QJsonObject&) { MC::click(); });
        add({"right_click"}, [](const QJsonObject&) { MC::rightClick(); });
        add({"f11"}, [](const QJsonObject&) { MC::f11(); });
        add({"esc"}, [](const QJsonObject&) { MC::escape(); });
        add({"f5"}, [](const QJsonObject&) { MC::f5(); });
        add({"alt_f4", "close"}, [](const QJsonObject&) { MC::altF4(); });
        add({"screen_toggle"}, [](const QJsonObject&) { MC::toggleScreenSleep(); });
        add({"screen_off"}, [](const QJsonObject&) { MC::turnScreenOff(); });
        add({"screen_on"}, [](const QJsonObject&) { MC::turnScreenOn(); });
        add({"brightness_set"}, [](const QJsonObject& c) {
            const QJsonValue value = c.value(QStringLiteral("value"));
            if (value.isUndefined() || value.isNull()) return MC::setBrightness(kDefaultBrightness);
            // Truncated toward zero; beyond the int range it is clamped to 0..100 anyway.
            const double level = std::trunc(number(c, QStringLiteral("value")));
            MC::setBrightness(int(std::clamp(level, -1000.0, 1000.0)));
        });
        add({"brightness_up"}, [](const QJsonObject&) { MC::brightnessUp(); });
        add({"brightness_down"}, [](const QJsonObject&) { MC::brightnessDown(); });
        add({"arrow_up", "up"}, [](const QJsonObject&) { MC::arrowUp(); });
        add({"arrow_down", "down"}, [](const QJsonObject&) { MC::arrowDown(); });
        add({"arrow_left", "left"}, [](const QJsonObject&) { MC::prevSlide(); });
        add({"arrow_right", "right"}, [](const QJsonObject&) { MC::nextSlide(); });
        add({"media_next", "MEDIA_NEXT"}, [](const QJsonObject&) { MC::mediaNextTrack(); });
        add({"media_prev", "MEDIA_PREV"}, [](const QJsonObject&) { MC::mediaPrevTrack(); });
        add({"volume_up", "vol_up", "VOL_UP"}, [](const QJsonObject&) { MC::volumeUp(); });
        add({"volume_down", "vol_down", "VOL_DOWN"}, [](const QJsonObject&) { MC::volumeDown(); });
        add({"mute", "MUTE", "volume_mute"}, [](const QJsonObject&) { MC::mute(); });
        add({"media_play", "play", "MEDIA_PLAY"}, [](const QJsonObject&) { MC::mediaPlayPause(); });
        add({"taskview", "TASKVIEW"}, [](const QJsonObject&) { MC::taskView(); });
        add({"minimize", "MIN"}, [](const QJsonObject&) { MC::minimizeAll(); });
        add({"desktop_left", "DESKTOP_LEFT"}, [](const QJsonObject&) { MC::desktopLeft(); });
        add({"desktop_right", "DESKTOP_RIGHT"}, [](const QJsonObject&) { MC::desktopRight(); });
        add({"print", "PRINT"}, [](const QJsonObject&) { MC::printDoc(); });
        add({"copy", "COPY", "ctrl_c", "CTRL_C"}, [](const QJsonObject&) { MC::copy(); });
        add({"paste", "PASTE", "ctrl_v", "CTRL_V"}, [](const QJsonObject&) { MC::paste(); });
        add({"select_all", "SELECT_ALL", "ctrl_a", "CTRL_A"},
            [](const QJsonObject&) { MC::selectAll(); });
        return t;
    }();
    return table;
}

// Carries out the command; answers whether it was a click, whose reply reports a text field.
bool carryOut(const QString& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw BadCommand("body is not a JSON object");
    const QJsonObject command = document.object();
    const QJsonValue action = command.value(QStringLiteral("action"));
    if (!action.isString()) return false;
    const QString name = action.toString();
    if (const Action run = actionTable().value(name)) run(command);
    return name == QLatin1String("click");
}

QCoro::Task<http::Response> handleMouse(http::Request& request, SenderFilter isKnownSender) {
    if (!isKnownSender || !isKnownSender(request.remoteAddress))
        co_return http::Response::text(403, QStringLiteral("Forbidden"));
    bool failed = false;
    bool wasClick = false;
    try {
        const QString body = co_await request.readText();
        wasClick = carryOut(body);
    } catch (...) {
        failed = true;
    }
    if (failed) co_return http::Response::text(500, QStringLiteral("Error"));
    if (!wasClick) co_return http::Response::text(200, QStringLiteral("OK"));

    // A precise timer: a coarse one may fire a few milliseconds early.
    QTimer wait;
    wait.setTimerType(Qt::PreciseTimer);
    wait.setSingleShot(true);
    wait.start(kClickReportDelayMs);
    co_await wait;
    const bool textInput = co_await MC::isTextInputActiveAsync();
    const QString json = QStringLiteral("{\"status\":\"OK\",\"text_input\":%1}")
                             .arg(textInput ? QLatin1String("true") : QLatin1String("false"));
    co_return http::Response::text(200, json, "application/json");
}

}  // namespace

http::Handler makeMouseHandler(SenderFilter isKnownSender) {
    // The coroutine keeps its own copy of the filter, so it outlives this handler object.
    return [isKnownSender = std::move(isKnownSender)](http::Request& request) {
        return handleMouse(request, isKnownSender);
    };
}

}  // namespace beamlet
