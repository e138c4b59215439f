#pragma once

#include <QString>
#include <QStringList>

namespace beamlet {

// The child processes behind display brightness: a one-shot query that prints the current level,
// a long-lived worker that runs one set command per line on its standard input, and the same set
// command as a one-shot process when no worker is there. The level is always an integer 0..100
// by the time it reaches a command, so only digits come from the remote.
struct BrightnessCommands {
    QString program;
    QStringList queryArguments;
    QStringList workerArguments;
    QStringList oneShotArguments;  // followed by the set command as the last argument
    QString (*setCommand)(int level) = nullptr;

    QStringList setArguments(int level) const {
        return oneShotArguments + QStringList{setCommand(level)};
    }
};

// Windows: PowerShell and WMI. PowerShell is started by its full path in the given system folder
// (a bare name would be looked for in the program's own and the current folder first); none
// without a folder.
BrightnessCommands powershellBrightnessCommands(const QString& systemFolder);
// Linux: the POSIX shell driving brightnessctl (backlight), else xrandr (gamma of every output).
BrightnessCommands shellBrightnessCommands();
// The one for the platform the program runs on.
BrightnessCommands platformBrightnessCommands();

}  // namespace beamlet
