#include "history/system_opener.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

namespace beamlet {

namespace {

// xdg-open's exit statuses (xdg-utils): 0 opened, 1 bad arguments, 2 no such file, 3 no tool
// found to open it, 4 the opening tool failed.
constexpr int kXdgNoTool = 3;

class DesktopOpener : public SystemOpener {
public:
    QCoro::Task<OpenOutcome> openPath(QString path, QString) override {
        co_return co_await run(path);
    }
    QCoro::Task<OpenOutcome> openUrl(QUrl url) override {
        co_return co_await run(url.toString(QUrl::FullyEncoded));
    }

private:
    static QCoro::Task<OpenOutcome> run(QString target) {
        QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        QStringList arguments(target);
        bool xdg = true;
        if (program.isEmpty()) {
            program = QStandardPaths::findExecutable(QStringLiteral("gio"));
            arguments.prepend(QStringLiteral("open"));
            xdg = false;
        }
        if (program.isEmpty()) co_return OpenOutcome::NoApplication;

        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!co_await qCoro(process).start()) co_return OpenOutcome::NoApplication;
        // The openers hand the item over and return; one that keeps running has opened it.
        if (!co_await qCoro(process).waitForFinished(std::chrono::seconds(60)))
            co_return OpenOutcome::Opened;
        if (process.exitStatus() != QProcess::NormalExit) co_return OpenOutcome::Failed;
        const int status = process.exitCode();
        if (status == 0) co_return OpenOutcome::Opened;
        if (xdg && status == kXdgNoTool) co_return OpenOutcome::NoApplication;
        co_return OpenOutcome::Failed;
    }
};

}  // namespace

std::shared_ptr<SystemOpener> makeSystemOpener() {
    return std::make_shared<DesktopOpener>();
}

}  // namespace beamlet
