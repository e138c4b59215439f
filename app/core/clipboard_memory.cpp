#include "core/clipboard_memory.h"

namespace beamlet {

void ClipboardMemory::addToRecent(const QString& text) {
    // A set in insertion order: a text seen again keeps its original place.
    if (m_recent.contains(text)) return;
    m_recent.append(text);
    while (m_recent.size() > kMaxRecent) m_recent.removeFirst();
}

void ClipboardMemory::remember(const QString& text) {
    setLastText(text);
    addToRecent(text);
}

}  // namespace beamlet
