#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace beamlet {

// A file the user picked to send.
struct PickedFile {
    QString name;
    QString path;      // empty when the item has no local file
    qint64 size = -1;  // -1: not known; read from the file when sending
};

// The choices the client operations ask the user for. The window shows real dialogs, headless
// mode answers from the command's arguments, tests answer as they need. A picker that fails
// throws std::runtime_error; nothing (std::nullopt) means the user cancelled.
class ClientPrompts {
public:
    virtual ~ClientPrompts() = default;
    // Several files of any type.
    virtual QCoro::Task<std::optional<QList<PickedFile>>> pickFiles() = 0;
    // One folder's path.
    virtual QCoro::Task<std::optional<QString>> pickFolder() = 0;
    // The "Send Message" dialog: the text exactly as typed, or nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> askMessage() = 0;
    // The connect-by-address screen: the text it closed with, or nothing.
    virtual QCoro::Task<std::optional<QString>> askConnectionText() = 0;
};

}  // namespace beamlet
