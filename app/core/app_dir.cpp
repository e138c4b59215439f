#include "core/app_dir.h"

#include <QDir>

namespace beamlet {

QString getAppDir(const FolderLocator& folders) {
    QString candidate;
    try {
        const std::optional<QString> downloads = folders.downloads();
        // A forward slash on every system: the folder name is part of the recorded paths.
        candidate = downloads && !downloads->isEmpty() ? *downloads + QStringLiteral("/Beamlet")
                                                       : folders.documents();
    } catch (const std::exception&) {
        candidate = folders.documents();
    }
    if (!QDir(candidate).exists() && !QDir().mkpath(candidate)) return folders.documents();
    return candidate;
}

}  // namespace beamlet
