#include "history/shell_open_win.h"
#include "history/system_opener.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace beamlet {

namespace {

// The shell's "open" verb, on a worker thread: ShellExecuteW waits while the application
// starts. The MIME type has no part on Windows: the shell goes by the file's extension.
class ShellOpener : public SystemOpener {
public:
    QCoro::Task<OpenOutcome> openPath(QString path, QString) override {
        co_return co_await open(QDir::toNativeSeparators(path).toStdWString());
    }
    QCoro::Task<OpenOutcome> openUrl(QUrl url) override {
        co_return co_await open(url.toString(QUrl::FullyEncoded).toStdWString());
    }

private:
    static QCoro::Task<OpenOutcome> open(std::wstring target) {
        QFuture<ShellOpenResult> opening =
            QtConcurrent::run([target = std::move(target)] { return shellOpen(target); });
        co_await qCoro(opening).waitForFinished();
        const ShellOpenResult result = opening.result();
        switch (result) {
            case ShellOpenResult::Opened:
                co_return OpenOutcome::Opened;
            case ShellOpenResult::NoAssociation:
                co_return OpenOutcome::NoApplication;
            case ShellOpenResult::Failed:
                break;
        }
        co_return OpenOutcome::Failed;
    }
};

}  // namespace

std::shared_ptr<SystemOpener> makeSystemOpener() {
    return std::make_shared<ShellOpener>();
}

}  // namespace beamlet
