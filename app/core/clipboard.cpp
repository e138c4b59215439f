/*
 * Reads and writes plain text through Qt's clipboard and shortens a text for quoting. Reading and
 * writing both need a QGuiApplication instance: without one, reading yields nothing while writing
 * throws.
 */
#include "core/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace beamlet {

QString clipboardPreview(const QString& text) {
    constexpr int kPreviewLength = 30;
    // A text of 30 units comes back whole; one of 31 becomes 33 long, its first 30 plus the dots.
    return text.size() <= kPreviewLength ? text : text.left(kPreviewLength) + QStringLiteral("...");
}

QCoro::Task<std::optional<QString>> SystemClipboard::readText() {
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    if (!clipboard) co_return std::nullopt;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText()) co_return std::nullopt;
    co_return data->text();
}

QCoro::Task<> SystemClipboard::writeText(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("No clipboard is available");
    QGuiApplication::clipboard()->setText(text);
    co_return;
}

}  // namespace beamlet
