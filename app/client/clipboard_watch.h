#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>

class QTimer;

namespace beamlet {

class Clipboard;
class ClipboardMemory;
class DeviceRegistry;
class HistoryList;
class LocalDevice;
class Notifier;

namespace client {

// The clipboard watch: looks at the clipboard every second and sends a new text to every
// connected device, unless synchronisation is switched off or a broadcast still runs. Texts
// remembered in the clipboard memory (seen before, or received from a peer) are not sent.
class ClipboardWatch : public QObject {
    Q_OBJECT
public:
    // Everything but `clipboard` and `notifier` must outlive the watch (they are its siblings).
    struct Parts {
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<Notifier> notifier;
        ClipboardMemory* memory = nullptr;
        DeviceRegistry* devices = nullptr;
        LocalDevice* self = nullptr;
        HistoryList* history = nullptr;
        std::chrono::milliseconds interval{1000};
    };

    explicit ClipboardWatch(Parts parts, QObject* parent = nullptr);

    // The first read (remembered, not sent) and the periodic check; neither is awaited.
    void start();
    void stop();

    bool autoSync() const { return m_autoSync; }
    // The user's switch: turning sync on looks at the clipboard at once.
    void switchAutoSync(bool on);
    bool isBroadcasting() const { return m_broadcasting; }
    void setBroadcasting(bool value);

    QCoro::Task<> readInitialText();
    // One check, as the timer runs it.
    QCoro::Task<> checkNow();
    QCoro::Task<> autoBroadcast(QString text);

Q_SIGNALS:
    void autoSyncChanged();
    void broadcastingChanged();

private:
    Parts m_parts;
    bool m_autoSync = true;
    bool m_broadcasting = false;
    QTimer* m_timer = nullptr;  // child of this object
};

}  // namespace client
}  // namespace beamlet
