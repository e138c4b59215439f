#include "client/client_common.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace beamlet::client::detail {

QByteArray orderedJsonObject(const QList<QPair<QString, QJsonValue>>& members) {
    // Each key and value is written by the JSON writer itself, as a one-element array with the
    // brackets taken off, so escaping stays the writer's.
    const auto encode = [](const QJsonValue& value) {
        QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return text.mid(1, text.size() - 2);
    };
    QByteArray json = "{";
    for (const auto& [key, value] : members) {
        if (json.size() > 1) json += ',';
        json += encode(key) + ':' + encode(value);
    }
    return json + '}';
}

Notification notice(const QString& text, std::chrono::milliseconds duration, QRgb background) {
    Notification notification;
    notification.text = text;
    notification.duration = duration;
    notification.background = background;
    return notification;
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace beamlet::client::detail
