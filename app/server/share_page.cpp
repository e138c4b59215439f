#include "server/share_page.h"

#include "core/local_device.h"
#include "core/uri_component.h"
#include "server/page_style.h"
#include "server/received_files.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

// The resource lives in a static library: nothing else references it, so it is pulled in here.
static void initShareResources() {
    Q_INIT_RESOURCE(server_resources);
}

namespace beamlet {

namespace {

const QString& pageTemplate() {
    static const QString page = [] {
        initShareResources();
        QFile file(QStringLiteral(":/beamlet/server/share_page.html"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("share page resource missing");
        return QString::fromUtf8(file.readAll());
    }();
    return page;
}

QString renderFileList(const QStringList& fileNames) {
    if (fileNames.isEmpty())
        return QStringLiteral("<p class=\"empty\">No files uploaded in Beamlet yet.</p>");
    QString list = QStringLiteral("<ul class=\"files\">\n");
    for (const QString& name : fileNames) {
        const QString escaped = name.toHtmlEscaped();
        const QString link =
            QString::fromLatin1("/download/" + encodeUriComponent(name)).toHtmlEscaped();
        list += QStringLiteral(
                    "<li><span class=\"file-name\" title=\"%1\">📄 %1</span>"
                    "<a class=\"download\" href=\"%2\" download>DOWNLOAD</a></li>\n")
                    .arg(escaped, link);
    }
    return list + QStringLiteral("</ul>");
}

}  // namespace

QStringList sharedFileNames(const QString& folder) {
    QStringList names;
    // Hidden files are left out: uploads in progress live in hidden temporary files. Links are
    // not served, so they are not listed either.
    QDirIterator entries(folder, QDir::Files | QDir::NoSymLinks);
    while (names.size() < kSharePageMaxFiles && entries.hasNext()) {
        entries.next();
        names.append(entries.fileName());
    }
    return names;
}

QString renderSharePage(const QString& deviceName, const QStringList& fileNames) {
    // One pass over the template, so text inserted for one slot is never read as another slot.
    const QHash<QString, QString> values{
        {QStringLiteral("DEVICE_NAME"), deviceName.toHtmlEscaped()},
        {QStringLiteral("FILE_LIST"), renderFileList(fileNames)},
        {QStringLiteral("STYLE_URL"), pageStyleUrl()}};
    static const QRegularExpression slot(QStringLiteral("\\{\\{([A-Z_]+)\\}\\}"));
    const QString& page = pageTemplate();
    QString out;
    out.reserve(page.size() + 4096);
    qsizetype from = 0;
    for (auto it = slot.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(page).mid(from, match.capturedStart() - from);
        out += values.value(match.captured(1));
        from = match.capturedEnd();
    }
    out += QStringView(page).mid(from);
    return out;
}

QCoro::Task<http::Response> handleSharePage(SharePageEndpoint endpoint, http::Request&) {
    if (!endpoint.self) throw std::runtime_error("home screen closed");
    const QString folder = endpoint.received->folder();
    co_return http::Response::text(
        200, renderSharePage(endpoint.self->name(), sharedFileNames(folder)), "text/html");
}

}  // namespace beamlet
