/*
 * Lets a person run the program from standard input: each typed line becomes a call on the
 * HomeScreenState, and answers are printed as log lines. handleLine splits a line into a command
 * word, the raw text after it and a list of arguments, then picks a branch by the command.
 * Operations that would ask the user something get their answers from a ConsolePrompts object
 * shared with the state, so a branch fills the matching slot first and calls the operation second.
 * Pairing requests and changes in the nearby list are printed as they are signalled, between
 * commands.
 */
#include "headless/headless_console.h"

#include "core/device_registry.h"
#include "core/log_line.h"
#include "core/pairing_requests.h"
#include "core/prompts.h"
#include "discovery/nearby_devices.h"
#include "headless/stdin_lines.h"
#include "history/history_list.h"
#include "session/home_screen_state.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace beamlet {

// The prompts answered ahead: a command stores its arguments, and the operation it starts takes
// them at once (before its first wait), leaving nothing behind for the next one.
class ConsolePrompts : public ClientPrompts {
public:
    // The swap moves the stored answer out and leaves the slot empty in one step, so a second call
    // without a new command yields nullopt. There is no co_await in the body, so the slot is
    // already empty when the caller gets its task.
    QCoro::Task<std::optional<QList<PickedFile>>> pickFiles() override {
        std::optional<QList<PickedFile>> answer;
        answer.swap(files);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickFolder() override {
        std::optional<QString> answer;
        answer.swap(folder);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> askMessage() override {
        std::optional<QString> answer;
        answer.swap(message);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> askConnectionText() override {
        std::optional<QString> answer;
        answer.swap(connectionText);
        co_return answer;
    }

    // An empty optional means that no command has prepared an answer. It differs from an empty
    // list or text, so these stay optionals.
    std::optional<QList<PickedFile>> files;
    std::optional<QString> folder;
    std::optional<QString> message;
    std::optional<QString> connectionText;
};

namespace {

// Printed through QString::fromLatin1, so keep this text to plain ASCII: a UTF-8 dash or accent
// would come out as several wrong characters.
const char* const kHelp =
    "Commands:\n"
    "  connect LINK                      pair with a device (BEAMLET://ip[:port] or ip[:port])\n"
    "  nearby                            list the devices found on the local network\n"
    "  connect N                         pair with the Nth nearby device\n"
    "  discovery on|off                  announce this device and look for nearby ones\n"
    "  devices                           list the connected devices and pairing requests\n"
    "  allow ADDRESS                     let a device that asked join the connected devices\n"
    "  deny ADDRESS                      refuse it (it is not asked about for 10 minutes)\n"
    "  forget ADDRESS                    remove one connected device\n"
    "  send [--to ADDRESS] PATH...       send files to every connected device, or to one\n"
    "  send-folder [--to ADDRESS] PATH   send a folder with everything below it\n"
    "  message [--to ADDRESS] TEXT       send a chat message\n"
    "  sync on|off                       automatic clipboard synchronisation\n"
    "  copy TEXT                         put a text on this device's clipboard\n"
    "  paste                             print this device's clipboard\n"
    "  history                           list what was sent and received\n"
    "  quit                              stop the program";

// The first word of `text` (quotes group words, as in a shell) and what follows it exactly as
// typed, less the one blank that ends the word.
struct Word {
    // The word without its grouping quotes; empty when the text is blank.
    QString word;
    QString rest;
};

Word firstWord(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    QString word;
    // A null character means outside quotes; otherwise it holds the quote that was opened. The
    // other kind of quote is then an ordinary character, so "it's" in double quotes keeps its
    // apostrophe.
    QChar quote;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // A closing quote ends the grouping, not the word: `a"b c"d` reads as `ab cd`. A quote
            // left open runs to the end of the text, and the rest is empty.
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c.isSpace()) {
            break;
        } else {
            word += c;
        }
    }
    return {word, i < text.size() ? text.mid(i + 1) : QString()};
}

// A peer's name or address as printed: the peer chose it, so it may not start lines of its own.
QString printable(QString text) {
    // Works on the by-value copy and swaps one character for one blank, so the length stays. The
    // line and paragraph separators are tested by name because Unicode puts them in categories of
    // their own, outside Other_Control.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

// Both values go into one arg() call, which fills the places in a single pass. With chained calls
// a device named "%2" would have its name replaced by the address.
QString describe(const DeviceRecord& device) {
    return QStringLiteral("%1 (%2)").arg(printable(device.name), printable(device.ip));
}

QString describe(const NearbyDevice& device) {
    return QStringLiteral("%1 (%2, %3, %4)")
        .arg(printable(device.name), device.link(), printable(device.os), device.kind);
}

// "connect 2": a number small enough to be a place in the nearby list, not an address.
std::optional<int> nearbyNumber(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 1 || number > NearbyDevices::kMaxEntries) return std::nullopt;
    return number;
}

// Splits "--to ADDRESS" off the front of the arguments.
QStringList takeTargets(QStringList& arguments, const QStringList& connected) {
    // A lone "--to" has no address and stays in the arguments, where the send commands take it for
    // a path.
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--to")) {
        // A copy, since the next line removes the element. After that, `arguments` holds only what
        // followed the option, which callers rely on when they count paths.
        const QString address = arguments.at(1);
        arguments.remove(0, 2);
        return {address};
    }
    return connected;
}

}  // namespace

// The state becomes the QObject parent, so it deletes this console when it is destroyed itself.
HeadlessConsole::HeadlessConsole(HomeScreenState* state)
    : QObject(state), m_state(state), m_prompts(std::make_shared<ConsolePrompts>()) {
    // Installed before the input is connected, so that no command can start an operation that has
    // no prompts to ask.
    state->setPrompts(m_prompts);
    m_input = new StdinLines(this);
    connect(m_input, &StdinLines::lineRead, this, &HeadlessConsole::handleLine);
    connect(
        state->pairingRequests(), &PairingRequests::requested, this,
        [](const QString& name, const QString& address) {
            logLine(QStringLiteral("Pairing request: %1 (%2) — type \"allow %2\" or \"deny %2\"")
                        .arg(printable(name), printable(address)));
        });
    // The list can be null, here and in handleLine. The lambdas may hold the plain pointer because
    // they run only on signals that this same object sends.
    if (NearbyDevices* nearby = state->nearbyDevices()) {
        connect(nearby, &QAbstractItemModel::rowsInserted, this,
                [nearby](const QModelIndex&, int first, int last) {
                    for (int row = first; row <= last; ++row)
                        logLine(QStringLiteral("Nearby: ") + describe(nearby->devices().at(row)));
                });
        // Listens to the signal before the removal: the rows must still be in the list to be
        // described. As with insertion, `last` is included in the range.
        connect(nearby, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [nearby](const QModelIndex&, int first, int last) {
                    for (int row = first; row <= last; ++row)
                        logLine(QStringLiteral("No longer nearby: ") +
                                describe(nearby->devices().at(row)));
                });
    }
}

HeadlessConsole::~HeadlessConsole() = default;

void HeadlessConsole::handleLine(const QString& line) {
    if (!m_state) return;
    HomeScreenState& state = *m_state;
    const QString trimmed = line.trimmed();
    // Found in the trimmed line, while the rest is cut from the line as typed. For `  message  hi
    // ` the command is `message`, found at index 2, so the rest starts at 2 + 7 + 1 = 10 and is `
    // hi `. Blanks alone after a command leave the rest empty.
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    const QString command = space < 0 ? trimmed : trimmed.left(space);
    // Everything after the command and one space, exactly as typed (messages keep their spaces).
    const QString rest =
        space < 0 ? QString() : line.mid(line.indexOf(command) + command.size() + 1);
    // Commands that take paths or on/off use this list, in which double quotes group words: `"my
    // file.pdf"` is one argument. Commands that take free text use `rest`, because splitting loses
    // the spacing.
    QStringList arguments = QProcess::splitCommand(rest);

    if (command == QLatin1String("connect")) {
        if (rest.trimmed().isEmpty()) {
            logLine(QStringLiteral("Usage: connect LINK"));
            return;
        }
        QString link = rest.trimmed();
        if (const std::optional<int> number = nearbyNumber(link)) {
            const NearbyDevices* nearby = state.nearbyDevices();
            // Places are counted from 1 as the nearby command prints them, so "connect 2" reads
            // index 1 below. The list may have shrunk since it was printed, hence the check
            // against the present count.
            if (!nearby || *number > nearby->count()) {
                logLine(
                    QStringLiteral("No nearby device %1 (type nearby for the list).").arg(*number));
                return;
            }
            link = nearby->devices().at(*number - 1).link();
        }
        m_prompts->connectionText = link;
        state.handleScan();
    } else if (command == QLatin1String("nearby")) {
        const NearbyDevices* nearby = state.nearbyDevices();
        if (!nearby || !state.discoveryEnabled()) {
            logLine(QStringLiteral("Discovery is off (type \"discovery on\")."));
            return;
        }
        if (nearby->count() == 0)
            logLine(
                QStringLiteral("No nearby devices found. The devices must be on the same "
                               "network; guest networks, access-point isolation, firewalls "
                               "and VPNs block it. A typed address always works."));
        for (int i = 0; i < nearby->count(); ++i) {
            const NearbyDevice& device = nearby->devices().at(i);
            const bool connected = state.devices().isKnown(device.link());
            // The number is filled in first and the peer's text last, in one call, so a percent
            // sign in a device name is never taken for a place to fill.
            logLine(
                QStringLiteral("%1. %2%3")
                    .arg(i + 1)
                    .arg(describe(device), connected ? QStringLiteral(" — connected") : QString()));
        }
    } else if (command == QLatin1String("discovery")) {
        // Compares the whole list, so `discovery`, `discovery ON` and `discovery on now` print the
        // usage. Past this check there is exactly one argument, which makes first() valid below.
        if (arguments != QStringList{QStringLiteral("on")} &&
            arguments != QStringList{QStringLiteral("off")}) {
            logLine(QStringLiteral("Usage: discovery on|off"));
            return;
        }
        if (!state.discoveryAvailable()) {
            logLine(
                QStringLiteral("Discovery is not available in this run (BEAMLET_DISCOVERY=off)."));
            return;
        }
        const bool on = arguments.first() == QLatin1String("on");
        state.switchDiscovery(on);
        logLine(on ? QStringLiteral("Discovery is on: this device announces itself and lists "
                                    "nearby ones.")
                   : QStringLiteral("Discovery is off: nothing is announced."));
    } else if (command == QLatin1String("devices")) {
        const QList<DeviceRecord>& devices = state.devices().devices();
        if (devices.isEmpty()) logLine(QStringLiteral("No connected devices."));
        for (qsizetype i = 0; i < devices.size(); ++i)
            logLine(QStringLiteral("%1. %2 (%3, %4)")
                        .arg(i + 1)
                        .arg(devices[i].name, devices[i].ip, devices[i].os));
        for (const DeviceRecord& request : state.pairingRequests()->waiting())
            logLine(QStringLiteral("Waiting: %1 — allow or deny").arg(describe(request)));
    } else if (command == QLatin1String("allow") || command == QLatin1String("deny")) {
        const QString address = rest.trimmed();
        if (address.isEmpty()) {
            logLine(QStringLiteral("Usage: %1 ADDRESS").arg(command));
            return;
        }
        PairingRequests& requests = *state.pairingRequests();
        // Holds its own copy of the record, so the line printed after allow or deny does not
        // depend on the request still being in the list.
        const std::optional<DeviceRecord> request = requests.find(address);
        if (!request) {
            logLine(QStringLiteral("No pairing request from %1.").arg(address));
            return;
        }
        if (command == QLatin1String("allow")) {
            requests.allow(address);
            logLine(QStringLiteral("Allowed: %1").arg(describe(*request)));
        } else {
            requests.deny(address);
            logLine(QStringLiteral("Denied: %1").arg(describe(*request)));
        }
    } else if (command == QLatin1String("forget")) {
        const QString address = rest.trimmed();
        if (address.isEmpty()) {
            logLine(QStringLiteral("Usage: forget ADDRESS"));
            return;
        }
        const int index = state.devices().indexOf(address);
        if (index < 0) {
            logLine(QStringLiteral("No connected device at %1.").arg(address));
            return;
        }
        // A copy rather than a reference: the device leaves the list in the next call, but its
        // name is still printed afterwards.
        const DeviceRecord device = state.devices().devices().at(index);
        state.forgetDevice(device.ip);
        logLine(QStringLiteral("Forgot: %1").arg(describe(device)));
    } else if (command == QLatin1String("send")) {
        const QStringList targets = takeTargets(arguments, state.connectedAddresses());
        if (arguments.isEmpty()) {
            logLine(QStringLiteral("Usage: send [--to ADDRESS] PATH..."));
            return;
        }
        QList<PickedFile> files;
        for (const QString& path : arguments) {
            const QFileInfo info(path);
            // The first path that is not a file ends the whole command before anything is stored
            // or sent, so a mistyped name never leads to a partial sending.
            if (!info.isFile()) {
                logLine(QStringLiteral("Not a file: ") + path);
                return;
            }
            files.append({info.fileName(), info.absoluteFilePath(), info.size()});
        }
        m_prompts->files = files;
        state.sendFile(targets);
        m_prompts->files.reset();  // unused when there was no target
    } else if (command == QLatin1String("send-folder")) {
        const QStringList targets = takeTargets(arguments, state.connectedAddresses());
        // A folder name with blanks needs double quotes; without them it splits into several
        // arguments and ends here.
        if (arguments.size() != 1) {
            logLine(QStringLiteral("Usage: send-folder [--to ADDRESS] PATH"));
            return;
        }
        const QFileInfo info(arguments.first());
        if (!info.isDir()) {
            logLine(QStringLiteral("Not a folder: ") + arguments.first());
            return;
        }
        m_prompts->folder = info.absoluteFilePath();
        state.sendFolder(targets);
        m_prompts->folder.reset();
    } else if (command == QLatin1String("message")) {
        QString text = rest;
        QStringList targets = state.connectedAddresses();
        // Reads the option with firstWord instead of takeTargets, so that the message after the
        // address keeps its own spacing and quotes.
        if (const Word option = firstWord(rest); option.word == QLatin1String("--to")) {
            const Word address = firstWord(option.rest);
            targets = {address.word};
            text = address.rest;
        }
        if (text.isEmpty()) {
            logLine(QStringLiteral("Usage: message [--to ADDRESS] TEXT"));
            return;
        }
        // Only a notice: the operation is still called with the empty list, and the reset below
        // drops the text if nothing took it.
        if (targets.isEmpty()) logLine(QStringLiteral("No connected devices."));
        m_prompts->message = text;
        state.sendText(targets);
        m_prompts->message.reset();
    } else if (command == QLatin1String("sync")) {
        if (arguments != QStringList{QStringLiteral("on")} &&
            arguments != QStringList{QStringLiteral("off")}) {
            logLine(QStringLiteral("Usage: sync on|off"));
            return;
        }
        const bool on = arguments.first() == QLatin1String("on");
        state.switchAutoSyncClipboard(on);
        logLine(on ? QStringLiteral("Clipboard sync is on.")
                   : QStringLiteral("Clipboard sync is off."));
    } else if (command == QLatin1String("copy")) {
        // The clipboard and text are parameters, not captures: the lambda object is gone at the
        // end of this statement, while parameters live in the coroutine until it finishes. The
        // shared pointer also keeps the clipboard alive that long.
        [](std::shared_ptr<Clipboard> clipboard, QString text) -> QCoro::Task<> {
            // Nothing awaits this task, so an exception that left it would go unnoticed; it is
            // caught and printed here.
            try {
                co_await clipboard->writeText(text);
            } catch (const std::exception& error) {
                logLine(QStringLiteral("Cannot copy: ") + QString::fromUtf8(error.what()));
            }
        }(state.services().clipboard, rest);
    } else if (command == QLatin1String("paste")) {
        [](std::shared_ptr<Clipboard> clipboard) -> QCoro::Task<> {
            try {
                // The read may finish after handleLine has returned, so its output can follow that
                // of a later command. No value means no text on the clipboard, which is reported
                // differently from an empty text.
                const std::optional<QString> text = co_await clipboard->readText();
                logLine(text ? QStringLiteral("Clipboard: ") + *text
                             : QStringLiteral("The clipboard holds no text."));
            } catch (const std::exception& error) {
                logLine(QStringLiteral("Cannot paste: ") + QString::fromUtf8(error.what()));
            }
        }(state.services().clipboard);
    } else if (command == QLatin1String("history")) {
        const QStringList entries = state.history()->entries();
        if (entries.isEmpty()) logLine(QStringLiteral("History is empty."));
        for (const QString& entry : entries) logLine(entry);
    } else if (command == QLatin1String("help")) {
        logLine(QString::fromLatin1(kHelp));
    } else if (command == QLatin1String("quit")) {
        // Only asks the event loop to end; this function still returns normally first.
        QCoreApplication::quit();
    } else {
        // A blank line also ends here, with an empty command name.
        logLine(QStringLiteral("Unknown command: %1 (type help for the list)").arg(command));
    }
}

}  // namespace beamlet
