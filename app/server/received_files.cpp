#include "server/received_files.h"

#include "core/app_dir.h"
#include "core/folder_locator.h"
#include "server/folder_handle.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace beamlet {

namespace {

// Sub-folders kept open: enough for the folders of one transfer being filled one after another.
constexpr std::size_t kOpenFolders = 8;
// Free names tried in the fallback folder before giving up.
constexpr int kMaxFreeNameTries = 1000;

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString hiddenName(const QString& fileName, const char* kind) {
    // Hidden and unique; the name part is cut so that it stays within the file system's name
    // length even for long names.
    QString stem = fileName.left(64);
    if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    return QStringLiteral(".%1.%2.%3")
        .arg(stem, QString::number(QRandomGenerator::global()->generate64(), 16),
             QLatin1String(kind));
}

// "a.txt" -> "a (n).txt"; a leading dot is part of the stem (".profile (1)").
QString numberedName(const QString& fileName, int n) {
    qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) dot = fileName.size();
    return fileName.left(dot) + QStringLiteral(" (%1)").arg(n) + fileName.mid(dot);
}

// The name's folders (empty for a file directly in the folder) and its last component, split
// where the system separates folders; empty and "." components are skipped.
struct SplitName {
    QStringList folders;
    QString file;
};
SplitName split(const QString& name) {
#ifdef Q_OS_WIN
    QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(u'/');
#else
    QStringList parts = name.split(u'/');
#endif
    SplitName result;
    result.file = parts.takeLast();
    if (result.file == QLatin1String(".")) result.file.clear();
    parts.removeIf(
        [](const QString& part) { return part.isEmpty() || part == QLatin1String("."); });
    result.folders = parts;
    return result;
}

[[noreturn]] void refuse(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

}  // namespace

struct ReceivedFiles::Impl {
    std::shared_ptr<FolderLocator> folders;

    std::mutex mutex;
    std::optional<QString> resolved;  // the received-files folder, once resolved
    // The Documents folder, once asked for: the system's answer reads a settings file each time.
    std::optional<QString> documentsFolder;

    // Worker side only: the open received-files folder and sub-folders below it.
    QString rootPath;
    std::shared_ptr<fs::Folder> root;
    std::list<std::pair<QString, std::shared_ptr<fs::Folder>>> open;  // most recent first

    QString folder() {
        std::lock_guard lock(mutex);
        if (!resolved) resolved = getAppDir(*folders);
        return *resolved;
    }

    QString documents() {
        std::lock_guard lock(mutex);
        if (!documentsFolder) documentsFolder = folders->documents();
        return *documentsFolder;
    }

    // Forgets what was resolved and opened: the next use looks afresh.
    void forget() {
        {
            std::lock_guard lock(mutex);
            resolved.reset();
            documentsFolder.reset();
        }
        root.reset();
        open.clear();
        rootPath.clear();
    }

    // The folder `relative` below the received-files folder, made when missing. Worker side.
    std::shared_ptr<fs::Folder> folderFor(const QStringList& relative, fs::Error& error) {
        const QString base = folder();
        if (!root || rootPath != base) {
            open.clear();
            root = std::make_shared<fs::Folder>(fs::Folder::open(utf8(base), error));
            rootPath = base;
            if (error) {
                root.reset();
                return nullptr;
            }
        }
        if (relative.isEmpty()) return root;
        const QString key = relative.join(QLatin1Char('/'));
        for (auto it = open.begin(); it != open.end(); ++it) {
            if (it->first == key) {
                open.splice(open.begin(), open, it);
                return it->second;
            }
        }
        std::shared_ptr<fs::Folder> current = root;
        for (const QString& part : relative) {
            auto next = std::make_shared<fs::Folder>(current->child(utf8(part), true, error));
            if (error) return nullptr;
            current = std::move(next);
        }
        open.emplace_front(key, current);
        if (open.size() > kOpenFolders) open.pop_back();
        return current;
    }

    // Whether a new file can be made directly in the received-files folder. Worker side.
    bool rootIsWritable() {
        fs::Error error;
        const std::shared_ptr<fs::Folder> base = folderFor({}, error);
        if (!base) return false;
        const std::string probe = utf8(hiddenName(QStringLiteral("probe"), "probe"));
        const fs::FileHandle file = base->createFile(probe, error);
        if (file == fs::kNoFile) return false;
        fs::closeFile(file, error);
        base->remove(probe);
        return true;
    }
};

namespace {

class UploadTarget : public ReceivedFiles::Upload {
public:
    UploadTarget(std::shared_ptr<ReceivedFiles::Impl> impl, QString name)
        : m_impl(std::move(impl)), m_name(std::move(name)), m_split(split(m_name)) {}

    ~UploadTarget() override { discard(); }

    const ReceivedFiles::Saved& saved() const override { return m_saved; }
    QString detail() const override { return m_detail; }

    void open() override {
        if (m_split.file.isEmpty()) refuse(QStringLiteral("Invalid file name"));
        m_temp = hiddenName(m_split.file, "part");
        fs::Error error;
        if (createInReceived(error)) return;
        // A stale handle (a folder removed meanwhile) is looked up afresh once.
        m_impl->forget();
        error = fs::Error{};
        if (createInReceived(error)) return;
        if (m_impl->rootIsWritable()) {
            // The folder is fine; this one name is blocked (a file where a folder should be,
            // a link, a name the file system refuses): the fallback would only spread that.
            fail(error, QStringLiteral("creating it in %1").arg(m_impl->folder()));
        }
        m_detail =
            QStringLiteral("%1 cannot be written (%2); using %3")
                .arg(m_impl->folder(), QString::fromStdString(error.text()), m_impl->documents());
        error = fs::Error{};
        if (!createInFallback(error))
            fail(error, QStringLiteral("creating it in %1").arg(m_impl->documents()));
    }

    void write(const char* data, qint64 size) override {
        fs::Error error;
        if (!fs::writeAll(m_file, data, size, error)) fail(error, QStringLiteral("writing it"));
    }

    void commit() override {
        fs::Error error;
        const fs::FileHandle file = std::exchange(m_file, fs::kNoFile);
        if (!fs::closeFile(file, error)) fail(error, QStringLiteral("writing it"));
        const std::string temp = utf8(m_temp);
        QString stored = m_split.file;
        if (m_replace) {
            if (!m_folder->rename(temp, utf8(stored), true, error))
                fail(error, QStringLiteral("putting it in place"));
        } else {
            for (int n = 1;; ++n) {
                if (m_folder->rename(temp, utf8(stored), false, error)) break;
                if (!error.exists || n > kMaxFreeNameTries)
                    fail(error, QStringLiteral("putting it in place"));
                error = fs::Error{};
                stored = numberedName(m_split.file, n);
            }
        }
        m_temp.clear();
        const QString relativeFolder = m_split.folders.join(QLatin1Char('/'));
        const QString storedName =
            relativeFolder.isEmpty() ? stored : relativeFolder + QLatin1Char('/') + stored;
        m_saved.name = stored == m_split.file ? m_name : storedName;
        m_saved.path = m_base + QLatin1Char('/') + storedName;
    }

    void discard() noexcept override {
        if (m_file != fs::kNoFile) {
            fs::Error ignored;
            fs::closeFile(std::exchange(m_file, fs::kNoFile), ignored);
        }
        if (m_folder && !m_temp.isEmpty()) m_folder->remove(utf8(m_temp));
        m_temp.clear();
    }

private:
    bool createInReceived(fs::Error& error) {
        m_folder = m_impl->folderFor(m_split.folders, error);
        if (!m_folder) return false;
        m_base = m_impl->folder();
        m_saved.folder = m_base;
        // With no Downloads folder the received files go to Documents itself: the user's own
        // files there are never replaced either.
        m_replace = QDir::cleanPath(m_base) != QDir::cleanPath(m_impl->documents());
        m_file = m_folder->createFile(utf8(m_temp), error);
        return m_file != fs::kNoFile;
    }

    bool createInFallback(fs::Error& error) {
        m_saved.folder = m_impl->folder();
        m_base = m_impl->documents();
        m_replace = false;
        QDir().mkpath(m_base);
        auto current = std::make_shared<fs::Folder>(fs::Folder::open(utf8(m_base), error));
        if (error) return false;
        for (const QString& part : m_split.folders) {
            current = std::make_shared<fs::Folder>(current->child(utf8(part), true, error));
            if (error) return false;
        }
        m_folder = current;
        m_file = m_folder->createFile(utf8(m_temp), error);
        return m_file != fs::kNoFile;
    }

    [[noreturn]] void fail(const fs::Error& error, const QString& step) {
        const QString reason = QString::fromStdString(error.text());
        if (m_detail.isEmpty())
            m_detail = QStringLiteral("%1: %2 failed: %3").arg(m_name, step, reason);
        else
            m_detail += QStringLiteral("; %1: %2 failed: %3").arg(m_name, step, reason);
        discard();
        // The sender learns what went wrong, never where on this computer.
        refuse(QStringLiteral("Cannot save %1: %2").arg(m_split.file, reason));
    }

    std::shared_ptr<ReceivedFiles::Impl> m_impl;
    QString m_name;
    SplitName m_split;
    QString m_temp;
    QString m_base;  // the folder the name is below: the received-files folder or Documents
    bool m_replace = true;
    std::shared_ptr<fs::Folder> m_folder;  // the file's own folder
    fs::FileHandle m_file = fs::kNoFile;
    ReceivedFiles::Saved m_saved;
    QString m_detail;
};

}  // namespace

ReceivedFiles::ReceivedFiles(std::shared_ptr<FolderLocator> folders)
    : m_impl(std::make_shared<Impl>()) {
    m_impl->folders = std::move(folders);
}

ReceivedFiles::~ReceivedFiles() = default;

QString ReceivedFiles::folder() {
    return m_impl->folder();
}

std::shared_ptr<QFile> ReceivedFiles::openForReading(const QString& name) {
    const SplitName parts = split(name);
    if (parts.file.isEmpty()) return nullptr;
    fs::Error error;
    fs::Folder current = fs::Folder::open(utf8(folder()), error);
    if (error) return nullptr;
    for (const QString& part : parts.folders) {
        current = current.child(utf8(part), false, error);
        if (error) return nullptr;
    }
    const fs::FileHandle handle = current.openFile(utf8(parts.file), error);
    if (handle == fs::kNoFile) return nullptr;
    auto file = std::make_shared<QFile>();
    if (!file->open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        fs::closeFile(handle, error);
        return nullptr;
    }
    return file;
}

std::shared_ptr<ReceivedFiles::Upload> ReceivedFiles::upload(const QString& name) {
    return std::make_shared<UploadTarget>(m_impl, name);
}

}  // namespace beamlet
