#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

namespace beamlet {

// Makes the document to print, as PDF bytes, for the page format the printer asks for. May be
// called several times (once per format the user tries); throws std::runtime_error on failure.
using DocumentSource = std::function<QByteArray(const QPageLayout& pageFormat)>;

// The system's printing: shows its print dialog for a job and prints what the document source
// makes. Finishes when the dialog closed, printed or cancelled alike; throws
// std::runtime_error when printing failed.
class PrintService {
public:
    virtual ~PrintService() = default;
    // A coroutine: arguments are taken by value, so that they live as long as the call.
    virtual QCoro::Task<> print(QString jobName, DocumentSource source) = 0;
};

// This platform's printing. On Linux desktops the desktop's print portal
// (org.freedesktop.portal.Print): its dialog picks the printer and the page format, then prints
// the PDF made for that format. Where no portal answers, printing fails with a text that says so.
std::shared_ptr<PrintService> makeSystemPrintService();

}  // namespace beamlet
