#pragma once

#include "core/notifier.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <exception>

// Helpers shared by the client operations.
namespace beamlet::client::detail {

constexpr QRgb kSuccessGreen = 0xFF2E7D32;
constexpr QRgb kErrorRed = 0xFFD32F2F;
constexpr QRgb kWarningOrange = 0xFFE65100;
constexpr QRgb kSyncGreyBlue = 0xFF1E1E2C;

// A JSON object with its members in the given order (QJsonObject would sort them, and peers
// written for the reference order may read the text as it comes).
// Request headers of a JSON body.
inline QList<QPair<QByteArray, QByteArray>> jsonHeaders() {
    return {{"content-type", "application/json"}};
}

QByteArray orderedJsonObject(const QList<QPair<QString, QJsonValue>>& members);

Notification notice(const QString& text, std::chrono::milliseconds duration,
                    QRgb background = Notification{}.background);

QString errorText(const std::exception& error);

}  // namespace beamlet::client::detail
