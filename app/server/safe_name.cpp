/*
 * Judges a name purely by its text, without touching the file system.
 */
#include "server/safe_name.h"

#include <QRegularExpression>

namespace beamlet {

bool isSafeRelativeName(const QString& name) {
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u':') return false;
    }
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = name.split(separators);
    // Only whole segments count: "a..b" passes, "a/../b" does not.
    return !segments.contains(QStringLiteral(".."));
}

}  // namespace beamlet
