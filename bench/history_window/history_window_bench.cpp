// The history screen in the program's real window, under a private Xvfb with Mesa's software
// OpenGL: opening it to its first frame, the longest frame while the wheel scrolls it from top to
// bottom, how much resident memory scrolling adds, and an arriving file to the frame that shows
// it. A long history (default 10,000 entries, a fifth of them pictures of a few megabytes on
// disk) is measured against a short one of the same mix (100 entries) in the same run, so the
// ratios say what the length costs whatever the machine's speed.
//   bench/history [entries] (after the model's figures)

#include "accessible_tree.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "home_window_fixture.h"
#include "support/temp_home.h"
#include "ui/ui_toolkit.h"
#include "ui_test_main.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace beamlet;

namespace {

constexpr int kDistinctPictures = 12;

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// A few distinct photographs' worth of noise, a few megabytes each as JPEG; the history's
// pictures are hard links to them, so decoding reads real files without filling the disk.
QStringList makePictures(const QString& folder) {
    QStringList pictures;
    for (int i = 0; i < kDistinctPictures; ++i) {
        QImage image(2400, 1600, QImage::Format_RGB32);
        auto* random = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x / 8 + i * 40) % 256, (y / 6) % 256, int(random->bounded(256)));
        }
        const QString path = folder + QStringLiteral("/source-%1.jpg").arg(i);
        image.save(path, "JPG", 92);
        pictures.append(path);
    }
    return pictures;
}

// Oldest first, a realistic mix per ten entries: two pictures, a video, three documents, a
// folder, an app package, a chat message and a clipboard text.
QStringList makeHistory(int count, const QString& folder, const QStringList& pictures) {
    const QString document = folder + QStringLiteral("/document.pdf");
    QFile file(document);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(48000, 'x'));
    file.close();
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const auto linked = [&](const QString& source, const QString& name) {
            const QString path = folder + QLatin1Char('/') + name;
            if (!QFile::exists(path))
                ::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData());
            return path;
        };
        switch (i % 10) {
            case 0:
            case 5: {
                const QString name = QStringLiteral("IMG_%1.jpg").arg(i);
                lines.append(
                    history_entry::received(name, linked(pictures[i % pictures.size()], name)));
                break;
            }
            case 1:
                lines.append(QStringLiteral("📤 Sent: clip_%1.mp4|/nowhere/clip_%1.mp4").arg(n));
                break;
            case 2:
            case 3:
            case 4:
                lines.append(history_entry::received(
                    QStringLiteral("report_%1.pdf").arg(n),
                    linked(document, QStringLiteral("report_%1.pdf").arg(n))));
                break;
            case 6:
                lines.append(QStringLiteral("📁 Received Folder: Photos %1|%2").arg(n, folder));
                break;
            case 7:
                lines.append(QStringLiteral("📥 Received: app_%1.apk|/nowhere/app_%1.apk").arg(n));
                break;
            case 8:
                lines.append(QStringLiteral("💬 Tablet: see https://example.org/%1 later").arg(n));
                break;
            default:
                lines.append(QStringLiteral("📋 Synced Clipboard: note %1").arg(n));
        }
    }
    return lines;
}

struct Figures {
    double openMs = 0;
    double longestScrollFrameMs = 0;
    int scrollFrames = 0;
    double memoryGrowthMiB = 0;
    double arrivalMs = 0;
};

// Waits for the window's next frame; false after `timeoutMs` without one.
bool nextFrame(QQuickWindow* window, int timeoutMs = 2000) {
    bool swapped = false;
    const auto connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    const bool ok = QTest::qWaitFor([&] { return swapped; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
}

Figures measure(const QStringList& oldestFirst, const QString& picture) {
    Figures figures;
    test::HomeWindowFixture app;
    if (!app.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(app.errorString()));
        return figures;
    }
    QQuickWindow* window = app.quickWindow();
    QStringList newestFirst(oldestFirst.crbegin(), oldestFirst.crend());
    app.state().history()->assign(newestFirst);
    QTest::qWait(500);
    nextFrame(window, 500);

    QAccessibleInterface* entry = app.button(QStringLiteral("VIEW TRANSFER HISTORY"));
    QElapsedTimer clock;
    clock.start();
    test::pressAccessible(entry);
    nextFrame(window);
    figures.openMs = double(clock.nsecsElapsed()) / 1e6;

    // Let the opening transition and the first pictures settle.
    QTest::qWait(1500);
    auto* list = app.window().item(QStringLiteral("historyList"));
    if (!list) return figures;
    const double openedMiB = residentMiB();
    double peakMiB = openedMiB;
    const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    // A smooth-scrolling wheel: pixel steps in one scroll gesture, a frame after each.
    const auto wheel = [&](Qt::ScrollPhase phase, int pixels) {
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(0, -pixels), QPoint(0, -pixels / 3),
                          Qt::NoButton, Qt::NoModifier, phase, false);
        event.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
        QCoreApplication::sendEvent(window, &event);
    };
    wheel(Qt::ScrollBegin, 0);
    while (!list->property("atYEnd").toBool() && figures.scrollFrames < 20000) {
        clock.restart();
        wheel(Qt::ScrollUpdate, 360);
        if (!nextFrame(window)) {
            std::fprintf(stderr, "no frame after a wheel step at %.0f of %.0f\n",
                         list->property("contentY").toDouble(),
                         list->property("contentHeight").toDouble());
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        figures.longestScrollFrameMs = std::max(figures.longestScrollFrameMs, ms);
        if (++figures.scrollFrames % 25 == 0) peakMiB = std::max(peakMiB, residentMiB());
    }
    wheel(Qt::ScrollEnd, 0);
    QTest::qWait(500);
    figures.memoryGrowthMiB = std::max(peakMiB, residentMiB()) - openedMiB;

    // Back at the top, a picture arrives: its tile comes first in the grid.
    list->setProperty("contentY", list->property("originY"));
    QTest::qWait(1000);
    clock.restart();
    app.state().history()->prepend(history_entry::received(QStringLiteral("arrived.jpg"), picture));
    nextFrame(window);
    figures.arrivalMs = double(clock.nsecsElapsed()) / 1e6;
    if (!app.button(QStringLiteral("arrived.jpg")))
        std::fprintf(stderr, "the arrived picture was not shown\n");
    return figures;
}

// The software renderer shares the CPU with everything else: its pressure goes with the figures.
QByteArray cpuPressure() {
    QFile pressure(QStringLiteral("/proc/pressure/cpu"));
    if (!pressure.open(QIODevice::ReadOnly)) return "not available";
    return pressure.readLine().trimmed();
}

void row(const char* what, double measured, double reference, const char* unit) {
    std::printf("| %s | %.1f %s | %.1f %s | %.2f |\n", what, measured, unit, reference, unit,
                reference > 0 ? measured / reference : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    test::TempHome home;
    test::XvfbServer xvfb;
    if (!test::useSoftwareDisplay(xvfb)) return 1;
    QGuiApplication app(argc, argv);
    ui::setUpUiToolkit();
    QAccessible::setActive(true);

    QTemporaryDir files;
    const QStringList pictures = makePictures(files.path());
    const QStringList shortHistory = makeHistory(100, files.path(), pictures);
    const QStringList longHistory = makeHistory(entries, files.path(), pictures);

    measure(shortHistory, pictures.first());  // loads and compiles what the first opening would
    const Figures reference = measure(shortHistory, pictures.first());
    const Figures measured = measure(longHistory, pictures.first());

    std::printf("history screen, %d entries against 100, software OpenGL under Xvfb\n", entries);
    std::printf("| figure | %d entries | 100 entries | ratio |\n|---|---|---|---|\n", entries);
    row("open to first frame", measured.openMs, reference.openMs, "ms");
    row("longest frame while scrolling with the wheel", measured.longestScrollFrameMs,
        reference.longestScrollFrameMs, "ms");
    row("resident memory added by scrolling to the end", measured.memoryGrowthMiB,
        reference.memoryGrowthMiB, "MiB");
    row("a file arrives, to the frame that shows it", measured.arrivalMs, reference.arrivalMs,
        "ms");
    std::printf("wheel steps: %d and %d; CPU pressure: %s\n", measured.scrollFrames,
                reference.scrollFrames, cpuPressure().constData());
    return 0;
}
