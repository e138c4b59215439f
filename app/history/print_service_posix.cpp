/*
 * Prints through the desktop portal over D-Bus in two rounds. The first, PreparePrint, brings back
 * the user's choices; the document source then makes a PDF for the chosen page, and the second,
 * Print, hands over that file with the token from the first answer. Both rounds run through
 * callPortal, where a PortalRequest turns the portal's Response into a Qt signal that a coroutine
 * can await. Errors reported by the bus become std::runtime_error, while a first answer other than
 * 0 ends the job quietly.
 */
#include "history/print_service.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QPointer>
#include <QRandomGenerator>
#include <QSizeF>
#include <QTemporaryFile>

#include <stdexcept>

namespace beamlet {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPrintInterface = QStringLiteral("org.freedesktop.portal.Print");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One portal request: its answer arrives as a Response signal on an object path the caller can
// predict, so the answer is listened for before the call is made.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, const QString& token) : m_bus(std::move(bus)) {
        // The path is built from the connection's unique name without its colon and with dots
        // replaced: ":1.42" and token "beamlet7" end in "/request/1_42/beamlet7".
        QString sender = m_bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        m_path = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
        m_bus.connect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    }
    ~PortalRequest() override {
        m_bus.disconnect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"),
                         this, SLOT(onResponse(uint, QVariantMap)));
    }

Q_SIGNALS:
    void answered(uint response, const QVariantMap& results);

private Q_SLOTS:
    // The bus connection finds this slot by its signature text, so the parameter types must stay
    // in step with both SLOT strings.
    void onResponse(uint response, const QVariantMap& results) {
        Q_EMIT answered(response, results);
    }

private:
    QDBusConnection m_bus;
    QString m_path;
};

// A random number gives each request its own path, so answers to different jobs do not mix.
// Letters and digits alone keep it valid as a path element.
QString newToken() {
    return QStringLiteral("beamlet%1").arg(QRandomGenerator::global()->generate());
}

// Calls a Print portal method and waits for its request's answer; {response, results}.
QCoro::Task<std::pair<uint, QVariantMap>> callPortal(QDBusConnection bus, const QString& method,
                                                     QList<QVariant> arguments,
                                                     QVariantMap options) {
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    arguments.append(options);
    PortalRequest request(bus, token);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPrintInterface, method);
    call.setArguments(arguments);
    // Listen before the call: the answer may come before the call's own reply is read.
    auto answer = qCoro(&request, &PortalRequest::answered);
    // The time limit of -1, the D-Bus default, covers only the reply to the call itself. The wait
    // for the answer below has no limit, so the user can keep the dialog open.
    const QDBusMessage reply = co_await bus.asyncCall(call, -1);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw std::runtime_error(reply.errorMessage().toStdString());
    const std::tuple<uint, QVariantMap> answered = co_await std::move(answer);
    co_return std::pair{std::get<0>(answered), std::get<1>(answered)};
}

// The page format the dialog chose: paper size and margins in millimetres, orientation by name.
QPageLayout pageFormatOf(const QVariantMap& pageSetup) {
    const double width = pageSetup.value(QStringLiteral("Width")).toDouble();
    const double height = pageSetup.value(QStringLiteral("Height")).toDouble();
    // Missing keys convert to 0, so an empty map ends up here as well.
    if (width <= 0 || height <= 0)  // a portal that sent none: A4 with common margins
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    const QString orientation = pageSetup.value(QStringLiteral("Orientation")).toString();
    // Matching the end of the name also accepts "reverse_landscape"; any other or missing name
    // counts as portrait.
    const bool landscape = orientation.endsWith(QLatin1String("landscape"));
    const QMarginsF margins(pageSetup.value(QStringLiteral("MarginLeft")).toDouble(),
                            pageSetup.value(QStringLiteral("MarginTop")).toDouble(),
                            pageSetup.value(QStringLiteral("MarginRight")).toDouble(),
                            pageSetup.value(QStringLiteral("MarginBottom")).toDouble());
    QPageLayout layout(QPageSize(QSizeF(width, height), QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
    // Margins that do not fit the page are refused by setMargins, and the zero margins from the
    // constructor then remain.
    layout.setMargins(margins);
    return layout;
}

const std::string kNoPortal =
    "no printing system found (the desktop's print service, xdg-desktop-portal, is not running)";
const std::string kNotPrinted = "the print service could not print it";

// Thrown from outside the coroutines: GCC 12 cannot place a string literal in a coroutine frame.
[[noreturn]] void fail(const std::string& text) {
    throw std::runtime_error(text);
}

class PortalPrintService : public PrintService {
public:
    QCoro::Task<> print(QString jobName, DocumentSource source) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // A portal that is not running but can be activated counts as present, since the bus
        // starts it on the first call.
        if (!bus.isConnected() || !bus.interface() ||
            (!bus.interface()->isServiceRegistered(kPortalService).value() &&
             !bus.interface()->activatableServiceNames().value().contains(kPortalService)))
            fail(kNoPortal);

        const std::pair<uint, QVariantMap> prepared = co_await callPortal(
            bus, QStringLiteral("PreparePrint"),
            QList<QVariant>() << QString() << jobName << QVariantMap() << QVariantMap(), {});
        if (prepared.first != 0) co_return;  // cancelled in the dialog
        const QVariantMap& choice = prepared.second;

        // A nested map arrives as a QDBusArgument, which QVariant::toMap would turn into an empty
        // map; qdbus_cast unpacks it.
        const QVariantMap pageSetup =
            qdbus_cast<QVariantMap>(choice.value(QStringLiteral("page-setup")));
        // Made only now because the page is known only after the dialog. If the source throws, the
        // exception reaches the awaiting caller and nothing is sent to print.
        const QByteArray document = source(pageFormatOf(pageSetup));

        QTemporaryFile file;
        // The portal reads through the descriptor, not through this object: flush moves Qt's
        // buffered bytes into the file, and seek rewinds the offset that the passed descriptor
        // shares. A short write counts as a failure. The file is removed when the coroutine ends.
        if (!file.open() || file.write(document) != document.size() || !file.flush() ||
            !file.seek(0))
            throw std::runtime_error(file.errorString().toStdString());
        QVariantMap options;
        // Ties this call to the settings chosen in the first dialog, so that the portal need not
        // ask again.
        options.insert(QStringLiteral("token"), choice.value(QStringLiteral("token")).toUInt());
        const std::pair<uint, QVariantMap> printed = co_await callPortal(
            bus, QStringLiteral("Print"),
            QList<QVariant>() << QString() << jobName
                              << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())),
            options);
        // Answer 2 means the request ended without success; 1, a cancellation by the user, returns
        // normally like 0.
        if (printed.first == 2) fail(kNotPrinted);
    }
};

}  // namespace

std::shared_ptr<PrintService> makeSystemPrintService() {
    return std::make_shared<PortalPrintService>();
}

}  // namespace beamlet

#include "print_service_posix.moc"
