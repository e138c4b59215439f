#include "temp_home.h"

#include <QDir>

namespace beamlet::test {

TempHome::TempHome() : m_previousHome(qgetenv("HOME")) {
    const QString home = m_dir.path();
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/.local/state")));
    // Let the standard folders follow HOME rather than the caller's own user-dirs settings.
    qunsetenv("XDG_DOWNLOAD_DIR");
    qunsetenv("XDG_DOCUMENTS_DIR");
    QDir(home).mkpath(QStringLiteral(".config"));
}

TempHome::~TempHome() {
    // The settings path stays pointed at the removed folder; only HOME is given back.
    qputenv("HOME", m_previousHome);
}

}  // namespace beamlet::test
