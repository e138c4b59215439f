#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace beamlet {

// Plain-text access to the system clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text, or nothing when it holds no text.
    virtual QCoro::Task<std::optional<QString>> readText() = 0;
    // Throws std::runtime_error when the text cannot be placed.
    virtual QCoro::Task<> writeText(const QString& text) = 0;
};

// How a notification quotes a clipboard text: at most 30 UTF-16 units, then "...".
QString clipboardPreview(const QString& text);

// QGuiApplication's clipboard (the in-process one under the offscreen platform).
class SystemClipboard : public Clipboard {
public:
    QCoro::Task<std::optional<QString>> readText() override;
    QCoro::Task<> writeText(const QString& text) override;
};

}  // namespace beamlet
