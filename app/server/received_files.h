#pragma once

#include "http/file_sink.h"

#include <QString>

#include <memory>

class QFile;

namespace beamlet {

class FolderLocator;

// The received-files folder and the way files get into it and out of it. The folder is resolved
// once and again only after something in it could not be created; sub-folders known to exist
// are kept open. Names are relative to the folder and are followed one component at a time
// without following links, so neither an upload nor a download ever leaves the folder through
// one.
//
// Where a file lands: in the received-files folder, replacing a file of that name. Only when the
// folder itself cannot be created or written does it go to the Documents folder instead, and
// there an existing file is never replaced: the upload takes a free name such as "a (1).txt".
class ReceivedFiles {
public:
    explicit ReceivedFiles(std::shared_ptr<FolderLocator> folders);
    ~ReceivedFiles();

    // The received-files folder. Any thread.
    QString folder();

    // The regular file `name` in the received-files folder, open for reading; null when there is
    // none (also when the way to it passes a link). Main thread.
    std::shared_ptr<QFile> openForReading(const QString& name);

    struct Saved {
        QString folder;  // the received-files folder it was received for
        QString name;    // the name it was stored under: the one asked for, or a free one
        QString path;    // where it is
    };

    // One file arriving under `name` (a relative name already checked to stay inside).
    // Its failures carry a short text for the sender; detail() holds the rest for the log.
    class Upload : public FileSink::Target {
    public:
        virtual const Saved& saved() const = 0;  // after a successful commit
        virtual QString detail() const = 0;
    };
    std::shared_ptr<Upload> upload(const QString& name);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace beamlet
