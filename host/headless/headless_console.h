#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace beamlet {

class HomeScreenState;
class ConsolePrompts;
class StdinLines;

// Commands on standard input, one per line, so the client is usable without a display and from
// scripts. Each command takes the same path as the window's button; the pickers and prompts are
// answered from the command's arguments. Output goes to standard output.
class HeadlessConsole : public QObject {
    Q_OBJECT
public:
    explicit HeadlessConsole(HomeScreenState* state);
    ~HeadlessConsole() override;

    void handleLine(const QString& line);

private:
    QPointer<HomeScreenState> m_state;
    std::shared_ptr<ConsolePrompts> m_prompts;
    StdinLines* m_input = nullptr;
};

}  // namespace beamlet
