/*
 * Declares free functions that each return one finished line and store nothing; adding it to a
 * history is left to the caller.
 */
#pragma once

#include <QString>

// The exact history lines each writer adds.
namespace beamlet::history_entry {

QString received(const QString& name, const QString& savedPath);
QString receivedFolder(const QString& top, const QString& receivedDir);
// A null `sender` is written as "Unknown".
QString message(const QString& sender, const QString& text);
QString clipboardFrom(const QString& sender, const QString& text);
QString sent(const QString& name, const QString& localPath);
QString sentFolder(const QString& folderName, const QString& folderPath);
QString syncedClipboard(const QString& text);

}  // namespace beamlet::history_entry
