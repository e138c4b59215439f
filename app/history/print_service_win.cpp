#include "history/print_service.h"
#include "history/shell_open_win.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace beamlet {

namespace {

// Windows: the document is made for the paper of this system's region and handed to the PDF
// reader's "print" verb, whose own dialog chooses the printer.
class ShellPrintService : public PrintService {
public:
    QCoro::Task<> print(QString jobName, DocumentSource source) override {
        const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
        const QByteArray document = source(
            QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                        QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        // The reader opens the file after this returns: it stays in the temporary folder.
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                   .filePath(QStringLiteral("Beamlet print"));
        QDir().mkpath(folder);
        QString name = jobName;
        name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("_"));
        QFile file(QDir(folder).filePath(name + QStringLiteral(".pdf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
            throw std::runtime_error(file.errorString().toStdString());
        file.close();
        const std::wstring path = QDir::toNativeSeparators(file.fileName()).toStdWString();
        QFuture<ShellOpenResult> printing = QtConcurrent::run([path] { return shellPrint(path); });
        co_await qCoro(printing).waitForFinished();
        const ShellOpenResult result = printing.result();
        if (result == ShellOpenResult::NoAssociation)
            throw std::runtime_error("no application that prints PDF documents is installed");
        if (result == ShellOpenResult::Failed)
            throw std::runtime_error("the PDF reader could not print it");
    }
};

}  // namespace

std::shared_ptr<PrintService> makeSystemPrintService() {
    return std::make_shared<ShellPrintService>();
}

}  // namespace beamlet
