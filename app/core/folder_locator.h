#pragma once

#include <QString>

#include <optional>

namespace beamlet {

// Where the user's standard folders are.
class FolderLocator {
public:
    virtual ~FolderLocator() = default;
    // The Downloads folder, or nothing when the system has none.
    virtual std::optional<QString> downloads() const = 0;
    virtual QString documents() const = 0;
};

// The platform's own answer (QStandardPaths).
class SystemFolderLocator : public FolderLocator {
public:
    std::optional<QString> downloads() const override;
    QString documents() const override;
};

}  // namespace beamlet
