/*
 * Builds the command lines that read and set display brightness, one set per platform. Each
 * builder fills a BrightnessCommands with a program, the arguments for its three ways of running,
 * and a function that turns a level into a command text. That text has to work both as a line on
 * the worker's standard input and as the last argument of a one-shot process.
 */
#include "remote/brightness_commands.h"

#ifdef Q_OS_WIN
#include "core/system_folder_win.h"
#endif

namespace beamlet {

namespace {

QString powershellSet(int level) {
    return QStringLiteral(
               "(Get-WmiObject -Namespace root/wmi -Class WmiMonitorBrightnessMethods)"
               ".WmiSetBrightness(1, %1)")
        .arg(level);
}

// brightnessctl drives the backlight where the desktop grants it; without it, xrandr scales the
// gamma of every connected output, kept at 10 % or more so the screen never goes black.
QString shellSet(int level) {
    // The floor applies to xrandr only; brightnessctl gets the level as it is. Level 5 gives `5%`
    // for the first and `0.10` for the second.
    const int gamma = qMax(level, 10);
    return QStringLiteral(
               "brightnessctl -q set %1% 2>/dev/null || "
               "for o in $(xrandr --current 2>/dev/null | awk '/ connected/{print $1}'); "
               "do xrandr --output \"$o\" --brightness %2.%3; done")
        .arg(level)
        .arg(gamma / 100)
        .arg(gamma % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

BrightnessCommands powershellBrightnessCommands(const QString& systemFolder) {
    const QStringList base{QStringLiteral("-NoProfile"), QStringLiteral("-WindowStyle"),
                           QStringLiteral("Hidden"), QStringLiteral("-Command")};
    BrightnessCommands c;
    // With an empty folder the program stays empty too, while the arguments are still filled in.
    if (!systemFolder.isEmpty())
        c.program = systemFolder + QStringLiteral("\\WindowsPowerShell\\v1.0\\powershell.exe");
    c.queryArguments =
        base + QStringList{QStringLiteral("(Get-CimInstance -Namespace root/WMI -ClassName "
                                          "WmiMonitorBrightness).CurrentBrightness")};
    // The lone `-` makes PowerShell read its commands from standard input.
    c.workerArguments = base + QStringList{QStringLiteral("-")};
    c.oneShotArguments = base;
    c.setCommand = powershellSet;
    return c;
}

BrightnessCommands shellBrightnessCommands() {
    BrightnessCommands c;
    c.program = QStringLiteral("sh");
    // xrandr reports a fraction, so 0.75 is printed as 75; adding 0.5 rounds, as %d truncates.
    // Only the first output counts, and an empty line is printed when neither tool answers.
    c.queryArguments = {
        QStringLiteral("-c"),
        QStringLiteral("b=$(brightnessctl -m 2>/dev/null | head -n 1 | cut -d, -f4 | tr -d %); "
                       "[ -n \"$b\" ] || b=$(xrandr --verbose --current 2>/dev/null | "
                       "awk '/Brightness:/{printf \"%d\", $2 * 100 + 0.5; exit}'); "
                       "echo \"$b\"")};
    c.workerArguments = {QStringLiteral("-s")};
    c.oneShotArguments = {QStringLiteral("-c")};
    c.setCommand = shellSet;
    return c;
}

BrightnessCommands platformBrightnessCommands() {
#ifdef Q_OS_WIN
    return powershellBrightnessCommands(QString::fromStdWString(systemFolder()));
#else
    return shellBrightnessCommands();
#endif
}

}  // namespace beamlet
