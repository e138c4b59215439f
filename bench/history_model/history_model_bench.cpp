// The history screen's model with a long history: what parsing, opening the screen, an arriving
// entry and a filter change cost, against the way a screen that parses every line on each
// redraw (with a size look-up per entry) would do the same, measured in the same run.
//   bench/history [entries]

#include "history/history_entry.h"
#include "history/history_list.h"
#include "history/history_model.h"
#include "history/parsed_history_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace beamlet;

namespace {

// A realistic mix, newest first: a fifth pictures, then documents, videos, folders, app
// packages, messages and clipboard texts. Every file exists, so size look-ups touch the disk.
QStringList makeHistory(int count, const QString& folder) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const auto file = [&](const QString& name) {
            const QString path = folder + QLatin1Char('/') + name;
            QFile f(path);
            if (f.open(QIODevice::WriteOnly)) f.resize(1024 + i);
            return path;
        };
        const QString n = QString::number(i);
        switch (i % 10) {
            case 0:
            case 1:
                lines.append(
                    history_entry::received("IMG_" + n + ".jpg", file("IMG_" + n + ".jpg")));
                break;
            case 2:
                lines.append(history_entry::sent("report " + n + ".pdf", file("r" + n + ".pdf")));
                break;
            case 3:
                lines.append(
                    history_entry::received("notes " + n + ".txt", file("n" + n + ".txt")));
                break;
            case 4:
                lines.append(history_entry::received("clip " + n + ".mp4", file("c" + n + ".mp4")));
                break;
            case 5:
                lines.append(history_entry::receivedFolder("Album " + n, folder));
                break;
            case 6:
                lines.append(history_entry::received("tool " + n + ".apk", file("t" + n + ".apk")));
                break;
            case 7:
                lines.append(history_entry::message("Tablet", "see https://example.org/" + n));
                break;
            case 8:
                lines.append(history_entry::syncedClipboard("copied text number " + n));
                break;
            default:
                lines.append(history_entry::sent("sheet " + n + ".xlsx", file("s" + n + ".xlsx")));
                break;
        }
    }
    return lines;
}

// What one redraw of a screen that keeps only the lines does: parse each line with a size
// look-up and sort it into its group.
int redrawFromLines(const QStringList& lines) {
    int members = 0;
    for (const QString& line : lines) {
        const ParsedHistoryItem item = ParsedHistoryItem::fromRaw(line, getFileSize);
        members += item.isImage || item.isVideo || item.isDocument || item.isFolder;
    }
    return members;
}

// Reads what a view shows on its first screen: the first `rows` rows, every role.
int readFirstRows(HistoryModel& model, int rows) {
    int read = 0;
    const auto roles = model.roleNames();
    for (int row = 0; row < std::min(rows, model.rowCount()); ++row)
        for (auto role = roles.cbegin(); role != roles.cend(); ++role)
            read += model.index(row).data(role.key()).isValid();
    return read;
}

double microseconds(const std::function<void()>& work, int repeat = 1) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeat; ++i) work();
    return double(timer.nsecsElapsed()) / 1000.0 / repeat;
}

void report(const char* what, double ours, double reference) {
    std::printf("%-44s %10.1f us   reference %10.1f us   ratio %6.3f\n", what, ours, reference,
                ours / reference);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QStringList lines = makeHistory(count, dir.path());
    std::printf("history of %d entries\n", count);

    HistoryList list;
    const double parse = microseconds([&] { list.assign(lines); });
    const double reparse = microseconds([&] { redrawFromLines(lines); });
    report("parse every entry once (whole history)", parse, reparse);

    double open = 0;
    {
        open = microseconds([&] {
            HistoryModel model(&list);
            model.setColumns(4);
            readFirstRows(model, 20);
        });
    }
    report("open the screen: model and its first 20 rows", open, reparse);

    HistoryModel model(&list);
    model.setColumns(4);
    readFirstRows(model, 20);
    int arrival = 0;
    const int arrivals = 1000;
    const double arrive = microseconds(
        [&] {
            list.prepend(history_entry::received("new " + QString::number(arrival++) + ".jpg",
                                                 dir.filePath("IMG_0.jpg")));
            readFirstRows(model, 20);
        },
        arrivals);
    QStringList grown = list.entries();
    report("an entry arrives while the screen is open", arrive,
           microseconds([&] { redrawFromLines(grown); }));

    int filter = 0;
    const double refilter = microseconds(
        [&] {
            model.setFilter(HistoryModel::Filter(++filter % 4));
            readFirstRows(model, 20);
        },
        100);
    report("the filter changes", refilter, microseconds([&] { redrawFromLines(grown); }));
    return 0;
}
