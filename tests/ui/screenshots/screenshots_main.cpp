// Renders every screen, dialog and sheet of the program's window in each of the four themes into
// PNG files, under its own X server with the OpenGL scene graph (the blur needs it). The window
// is the real one on a home screen with made-up devices and addresses; dialogs are opened the
// way a user opens them, by pressing their controls. Usage: ui_screenshots OUTPUT_DIR [NAME_PART]
// (only the pictures whose name contains NAME_PART)

#include "accessible_tree.h"
#include "core/device_registry.h"
#include "history/history_list.h"
#include "home_window_fixture.h"
#include "pairing_requests_stand_in.h"
#include "support/temp_home.h"
#include "ui/app_theme_controller.h"
#include "ui/app_themes.h"
#include "ui/ui_toolkit.h"
#include "ui_test_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace beamlet;
using namespace std::chrono_literals;

namespace {

// One picture: how to get there from a fresh window, and how to leave again.
struct Shot {
    // Forms the first part of the picture's file name and is what NAME_PART is matched against, so
    // no two shots may share it: the second would overwrite the first's file.
    QString name;
    // Runs on a window that has just been opened and is thrown away after the picture, so it
    // starts from the home screen and has nothing to undo. Anything it hands to the window must
    // outlive the call, because the picture is taken after it returns.
    std::function<void(test::HomeWindowFixture&)> setUp;
};

// Tries again until the control can be pressed, for up to 5 seconds, so a caller may press
// something that a previous press is still bringing up. A control that never turns up is only
// reported on stderr: the run goes on, and the picture shows the window as it was.
void press(test::HomeWindowFixture& app, const QString& name) {
    if (!QTest::qWaitFor([&] { return app.press(name); }, 5000))
        std::fprintf(stderr, "no control named %s\n", qPrintable(name));
}

// Waits for an accessible node with the dialog role and exactly this title. Like press(), it
// reports a timeout and carries on, so stderr has to be read to know that a picture shows the
// dialog it is named after.
void waitForDialog(test::HomeWindowFixture& app, const QString& title) {
    if (!QTest::qWaitFor([&] { return app.find(QAccessible::Dialog, title) != nullptr; }, 5000))
        std::fprintf(stderr, "no dialog %s\n", qPrintable(title));
}

// Gives the device a port and an address, which a fresh window lacks in the waiting shots. The
// fake network lists the same address as the local device, so the two sources agree; change them
// together.
void online(test::HomeWindowFixture& app) {
    app.state().localDevice().setPort(8080);
    app.state().localDevice().setLocalIp(QStringLiteral("192.168.1.20"));
    app.fakes().network->interfaces = {{QStringLiteral("Wi-Fi"), {QStringLiteral("192.168.1.20")}}};
}

// Goes online first, so shots built on this need not call online() themselves.
void withDevices(test::HomeWindowFixture& app) {
    online(app);
    app.addDevice(QStringLiteral("Pixel 8 Pro"), QStringLiteral("192.168.1.31"),
                  QStringLiteral("android"));
    app.addDevice(QStringLiteral("Studio Workstation with a very long name indeed"),
                  QStringLiteral("192.168.1.32"), QStringLiteral("linux"));
}

// The keys go to the window, not to a chosen field, so the field must have the keyboard focus by
// then. The pause gives a dialog that has just appeared time to take it.
void type(test::HomeWindowFixture& app, const QString& text) {
    QTest::qWait(300);
    test::typeText(app.quickWindow(), text);
}

// Where the history's files lie, for the whole run.
QString historyFile(const QString& name) {
    // Created on the first call and removed when the program ends, so the files outlast the single
    // windows and serve the later shots and themes too.
    static QTemporaryDir dir;
    return dir.filePath(name);
}

// Pictures for the history's tiles: colourful gradients.
QString historyPicture(const QString& name, QColor from, QColor to) {
    const QString path = historyFile(name);
    // The name alone decides whether a picture is drawn: a second call with the same name and
    // other colours returns the first picture.
    if (QFile::exists(path)) return path;
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 640, 480);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(420, 170), 90, 90);
    // Ends the painting explicitly, as the painter would otherwise stay active on the image during
    // the save and until the function returns.
    painter.end();
    picture.save(path);
    return path;
}

// A history with every section, newest first once added.
void withHistory(test::HomeWindowFixture& app) {
    HistoryList& history = *app.state().history();
    // The slash at the end matters, because file names are appended to this string directly.
    const QString docs = historyFile(QStringLiteral("files/"));
    QDir().mkpath(docs);
    // Writes a file of `size` bytes, replacing one from an earlier shot, and returns its path for
    // the history entry. The sizes are real, so the companion.apk entry puts 18,400,000 bytes on
    // the disk.
    auto file = [&](const QString& name, int size) {
        QFile out(docs + name);
        if (out.open(QIODevice::WriteOnly)) out.write(QByteArray(size, 'x'));
        return docs + name;
    };
    // An entry is one string: an emoji and a text, then for files and folders a "|" and the path.
    // Each prepend goes to the front, so this first entry ends up last. The filter shots press
    // chips whose labels contain the counts: sunset, lagoon, clip and missing make "Photos &
    // Videos (4)", the xlsx, apk and pdf "Files (3)", and the two folders "Folders (2)". Adding or
    // removing an entry here means changing those labels.
    history.prepend(
        QStringLiteral("📋 Synced Clipboard from Pixel 8 Pro: Meet at the north "
                       "entrance, gate B."));
    history.prepend(QStringLiteral("📁 Sent Folder: Holiday 2026|") + docs);
    history.prepend(QStringLiteral("📁 Received Folder: Project Assets|") + docs);
    history.prepend(
        QStringLiteral("💬 Pixel 8 Pro: The slides are at https://example.org/talk. "
                       "Questions to ana@example.org"));
    history.prepend(QStringLiteral("📥 Received: budget-2026.xlsx|") + file("budget.xlsx", 48211));
    history.prepend(QStringLiteral("📥 Received: beamlet-companion.apk|") +
                    file("companion.apk", 18400000));
    history.prepend(QStringLiteral("📤 Sent: Quarterly report with a rather long name that "
                                   "needs two lines to be read in full.pdf|") +
                    file("report.pdf", 1250000));
    // These two paths lead to no file, so the history also has media entries with nothing to load.
    // They still count towards the four photos and videos.
    history.prepend(QStringLiteral("📥 Received: missing.jpg|/nowhere/missing.jpg"));
    history.prepend(QStringLiteral("📤 Sent: clip.mp4|/nowhere/clip.mp4"));
    history.prepend(QStringLiteral("📥 Received: sunset.png|") +
                    historyPicture(QStringLiteral("sunset.png"), QColor(0xFF, 0x8A, 0x3D),
                                   QColor(0x7B, 0x2F, 0xBE)));
    history.prepend(QStringLiteral("📤 Sent: lagoon.jpg|") +
                    historyPicture(QStringLiteral("lagoon.jpg"), QColor(0x00, 0xB4, 0xD8),
                                   QColor(0x02, 0x3E, 0x8A)));
    // Opens the history screen only once all entries are in.
    press(app, QStringLiteral("VIEW TRANSFER HISTORY"));
}

// `chip` is the full label with its count, such as "Files (3)", and so depends on what
// withHistory() adds.
void historyFilter(test::HomeWindowFixture& app, const QString& chip) {
    withHistory(app);
    press(app, chip);
}

// Built once, on the first call, and kept for the whole run. The order here is the order in which
// the pictures of each theme are made.
const QList<Shot>& shots() {
    static const QList<Shot> list = {
        {QStringLiteral("home-waiting"), [](test::HomeWindowFixture&) {}},
        {QStringLiteral("home-online"), [](test::HomeWindowFixture& app) { online(app); }},
        {QStringLiteral("home-nearby"),
         [](test::HomeWindowFixture& app) {
             online(app);
             app.addNearby(QStringLiteral("Living Room PC"), QStringLiteral("desktop"),
                           QStringLiteral("192.168.1.41"));
             app.addNearby(QStringLiteral("Basement Server"), QStringLiteral("headless"),
                           QStringLiteral("192.168.1.42"), 9090);
             // Scrolls by setting the position directly. Without an item of that name the shot
             // stays unscrolled.
             if (auto* body = app.window().item(QStringLiteral("homeBody")))
                 body->setProperty("contentY", 420);
         }},
        {QStringLiteral("home-devices"),
         [](test::HomeWindowFixture& app) {
             withDevices(app);
             app.state().transfer().begin();
             app.state().transfer().setProgress(0.4237);
             Notification connected;
             connected.text = QStringLiteral("✅ Connected to Pixel 8 Pro (192.168.1.31)!");
             connected.background = 0xFF2E7D32;
             connected.icon = NotificationIcon::Check;
             // Much longer than the wait before the picture, so the notification is still up when
             // it is taken.
             connected.duration = 60s;
             app.notifications().show(connected);
         }},
        {QStringLiteral("home-devices-sync-off-narrow"),
         [](test::HomeWindowFixture& app) {
             withDevices(app);
             app.quickWindow()->resize(560, 720);
             app.state().switchAutoSyncClipboard(false);
             Notification failed;
             failed.text = QStringLiteral(
                 "⚠️ Cannot reach 192.168.1.40:8080. Ensure Beamlet is open on the target "
                 "device.");
             failed.background = 0xFFE65100;
             // Needs no long duration like the other notifications, as it is marked to stay.
             failed.persistent = true;
             failed.actionLabel = QStringLiteral("RETRY");
             app.notifications().show(failed);
         }},
        {QStringLiteral("home-scrolled"),
         [](test::HomeWindowFixture& app) {
             withDevices(app);
             app.addDevice(QStringLiteral("iPad"), QStringLiteral("192.168.1.33"),
                           QStringLiteral("ios"));
             // No progress is set after begin(), unlike in home-devices, so this shows a transfer
             // that has only just begun.
             app.state().transfer().begin();
             if (auto* body = app.window().item(QStringLiteral("homeBody")))
                 body->setProperty("contentY", 160);
             Notification connecting;
             connecting.text = QStringLiteral("Connecting to 192.168.1.40...");
             connecting.icon = NotificationIcon::Busy;
             connecting.duration = 60s;
             app.notifications().show(connecting);
         }},
        {QStringLiteral("add-device-sheet"),
         [](test::HomeWindowFixture& app) {
             withDevices(app);
             press(app, QStringLiteral("ADD"));
             waitForDialog(app, QStringLiteral("Add Device"));
         }},
        {QStringLiteral("qr-dialog"),
         [](test::HomeWindowFixture& app) {
             withDevices(app);
             press(app, QStringLiteral("ADD"));
             // This control is reached through ADD; press() itself waits for it, so the sheet
             // needs no wait of its own.
             press(app, QStringLiteral("Show QR Code"));
             waitForDialog(app, QStringLiteral("My QR Code"));
         }},
        {QStringLiteral("qr-dialog-waiting"),
         [](test::HomeWindowFixture& app) {
             // Adds the device without going online, so the dialog opens while there is no port or
             // address to show, in contrast to qr-dialog.
             app.addDevice(QStringLiteral("Pixel 8 Pro"), QStringLiteral("192.168.1.31"),
                           QStringLiteral("android"));
             press(app, QStringLiteral("ADD"));
             press(app, QStringLiteral("Show QR Code"));
             waitForDialog(app, QStringLiteral("My QR Code"));
         }},
        {QStringLiteral("web-share-dialog"),
         [](test::HomeWindowFixture& app) {
             online(app);
             // The line break belongs to the control's name and has to be given as it stands in
             // the label.
             press(app, QStringLiteral("WEB SHARE\n(BROWSER)"));
             waitForDialog(app, QStringLiteral("Web Share Mode"));
             // Pressed once the dialog is there, so the picture shows it after the copy.
             press(app, QStringLiteral("Copy URL"));
         }},
        {QStringLiteral("hotspot-guide"),
         [](test::HomeWindowFixture& app) {
             press(app, QStringLiteral("HOTSPOT MODE\n(NO ROUTER)"));
             waitForDialog(app, QStringLiteral("Offline Hotspot Guide"));
         }},
        {QStringLiteral("theme-picker"),
         [](test::HomeWindowFixture& app) {
             online(app);
             press(app, QStringLiteral("Customize Theme"));
             waitForDialog(app, QStringLiteral("App Theme & Aesthetic"));
         }},
        {QStringLiteral("own-name-dialog"),
         [](test::HomeWindowFixture& app) {
             online(app);
             press(app, QStringLiteral("Change Device Name"));
             waitForDialog(app, QStringLiteral("Change My Device Name"));
         }},
        {QStringLiteral("rename-dialog"),
         [](test::HomeWindowFixture& app) {
             withDevices(app);
             press(app, QStringLiteral("Rename"));
             waitForDialog(app, QStringLiteral("Rename Device"));
         }},
        {QStringLiteral("message-dialog"),
         [](test::HomeWindowFixture& app) {
             withDevices(app);
             press(app, QStringLiteral("CHAT"));
             // The dialog has to be up before typing starts, or the keys would go to the window
             // behind it.
             waitForDialog(app, QStringLiteral("Send Message"));
             type(app, QStringLiteral("See you at eight"));
         }},
        {QStringLiteral("scanner-screen"),
         [](test::HomeWindowFixture& app) {
             press(app, QStringLiteral("SCAN QR CODE TO CONNECT"));
         }},
        {QStringLiteral("address-dialog"),
         [](test::HomeWindowFixture& app) {
             press(app, QStringLiteral("SCAN QR CODE TO CONNECT"));
             press(app, QStringLiteral("ENTER IP MANUALLY"));
             waitForDialog(app, QStringLiteral("Enter Device IP"));
         }},
        {QStringLiteral("consent-dialog"),
         [](test::HomeWindowFixture& app) {
             online(app);
             // Static because the dialog gets only a pointer to it: a local object would be gone
             // when this function returns, before the picture is taken. The same object serves
             // every theme.
             static test::PairingRequestsStandIn requests;
             requests.add(QStringLiteral("Pixel 8 Pro"), QStringLiteral("192.168.1.31"));
             if (auto* consent =
                     app.quickWindow()->findChild<QObject*>(QStringLiteral("pairingConsent")))
                 consent->setProperty("requests", QVariant::fromValue<QObject*>(&requests));
             waitForDialog(app, QStringLiteral("Connection Request"));
         }},
        {QStringLiteral("history-screen"),
         [](test::HomeWindowFixture& app) { press(app, QStringLiteral("VIEW TRANSFER HISTORY")); }},
        {QStringLiteral("history-all"), [](test::HomeWindowFixture& app) { withHistory(app); }},
        {QStringLiteral("history-all-scrolled"),
         [](test::HomeWindowFixture& app) {
             withHistory(app);
             // press() returns as soon as the control is pressed, so the history screen gets time
             // to open before its list is scrolled.
             QTest::qWait(300);
             if (auto* list = app.window().item(QStringLiteral("historyList")))
                 list->setProperty("contentY", 420);
         }},
        {QStringLiteral("history-all-narrow"),
         [](test::HomeWindowFixture& app) {
             // Resized before the history opens, so its screen is laid out at the narrow width
             // from the start.
             app.quickWindow()->resize(480, 800);
             withHistory(app);
         }},
        {QStringLiteral("history-media"),
         [](test::HomeWindowFixture& app) {
             historyFilter(app, QStringLiteral("Photos & Videos (4)"));
         }},
        {QStringLiteral("history-files"),
         [](test::HomeWindowFixture& app) { historyFilter(app, QStringLiteral("Files (3)")); }},
        {QStringLiteral("history-folders"),
         [](test::HomeWindowFixture& app) { historyFilter(app, QStringLiteral("Folders (2)")); }},
        {QStringLiteral("history-files-empty"),
         [](test::HomeWindowFixture& app) {
             // A message is the only entry, so the history is not empty but the files filter is,
             // and its chip reads "Files (0)".
             app.state().history()->prepend(QStringLiteral("💬 Pixel 8 Pro: hello"));
             press(app, QStringLiteral("VIEW TRANSFER HISTORY"));
             press(app, QStringLiteral("Files (0)"));
         }},
        {QStringLiteral("history-clear-dialog"),
         [](test::HomeWindowFixture& app) {
             withHistory(app);
             press(app, QStringLiteral("Clear History"));
             waitForDialog(app, QStringLiteral("Clear Transfer History?"));
         }},
    };
    return list;
}

}  // namespace

// Exits with 2 on wrong usage and with 1 when the display, a window or a file fails, which ends
// the run at once. A control or dialog that is not found does not change the exit code.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [NAME_PART]\n", argv[0]);
        return 2;
    }
    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    // Left empty when not given, and every name contains the empty string, so all shots are taken.
    // With "qr", only qr-dialog and qr-dialog-waiting are.
    const QString namePart = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // The theme switches and names below must not become the user's saved choices.
    test::TempHome home;
    // Declared before the application, which needs the display when it is constructed; being
    // destroyed in reverse order, the server also outlives it.
    test::XvfbServer xvfb;
    if (!test::useSoftwareDisplay(xvfb)) return 1;
    QGuiApplication app(argc, argv);
    ui::setUpUiToolkit();
    // The shots find controls and dialogs by accessible role and name, so accessibility must be on
    // before the first window opens.
    QAccessible::setActive(true);
    QDir().mkpath(outputDir);

    for (const ui::AppThemeData& theme : ui::AppThemes::allThemes()) {
        // Set before the windows of this round are created, so they are built in this theme and no
        // switch is under way in a picture.
        ui::AppThemeController::instance().setTheme(theme.preset);
        const QString themeName = theme.name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        for (const Shot& shot : shots()) {
            if (!shot.name.contains(namePart)) continue;
            // A new window for each picture keeps devices, notifications, sizes and open dialogs
            // from carrying over into the next one.
            test::HomeWindowFixture window;
            if (!window.open()) {
                std::fprintf(stderr, "%s\n", qPrintable(window.errorString()));
                return 1;
            }
            shot.setUp(window);
            // Let openings and rises run out before the picture is taken.
            QTest::qWait(700);
            // Waits for a frame after the pause, so the grab does not pick up an older one.
            window.window().waitForFrame();
            // For example, preset 2 with a theme named "Deep Blue" would put home-online into
            // home-online-2-deep-blue.png.
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(outputDir, shot.name)
                                     .arg(static_cast<int>(theme.preset))
                                     .arg(themeName);
            if (!window.window().grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
            // Written paths go to stdout and problems to stderr, so the output is a plain list of
            // the pictures made.
            std::printf("%s\n", qPrintable(file));
        }
    }
    return 0;
}
