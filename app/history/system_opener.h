#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

namespace beamlet {

// What the system's opener answered.
enum class OpenOutcome {
    Opened,
    NoApplication,  // nothing on this system opens this kind of item
    Failed,         // any other failure
};

// The system's file and address opener: a file in its default application, a folder in the file
// browser, a web or e-mail address in the browser or mail program.
class SystemOpener {
public:
    virtual ~SystemOpener() = default;
    // `mimeType` names the kind when the system can take it (it is a hint: the desktop openers
    // here look at the file itself).
    // Coroutines: arguments are taken by value, so that they live as long as the call.
    virtual QCoro::Task<OpenOutcome> openPath(QString path, QString mimeType = {}) = 0;
    virtual QCoro::Task<OpenOutcome> openUrl(QUrl url) = 0;
};

// This platform's opener: ShellExecuteW's "open" on Windows; elsewhere xdg-open, or gio open
// where xdg-open is missing.
std::shared_ptr<SystemOpener> makeSystemOpener();

}  // namespace beamlet
