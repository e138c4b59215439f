#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

namespace beamlet {

// What the clipboard watch has seen or applied: the last text, and the recent texts in the
// order first seen. A text remembered here is never broadcast again, so a text that arrived
// from a peer does not echo back to it.
class ClipboardMemory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRecent = 50;

    using QObject::QObject;

    std::optional<QString> lastText() const { return m_lastText; }
    void setLastText(const QString& text) { m_lastText = text; }
    // Insertion-ordered, at most kMaxRecent, oldest first.
    const QStringList& recent() const { return m_recent; }
    void addToRecent(const QString& text);
    // Both at once: the text is the current one and counts as seen.
    void remember(const QString& text);

private:
    std::optional<QString> m_lastText;
    QStringList m_recent;
};

}  // namespace beamlet
