#pragma once

#include <QStringView>

#include <optional>

namespace beamlet {

class MouseController;

// One datagram's command name (the text before the first comma, or all of it) and argument
// (the text after the first comma, or empty). Nothing is trimmed. Both view `text`.
struct DatagramCommand {
    QStringView name;
    QStringView argument;
};
DatagramCommand splitDatagram(QStringView text);

// A decimal argument: white space around it is allowed; anything that is not a number reads 0.
double readDecimal(QStringView text);
// An integer argument: an optional sign and digits, white space around allowed.
std::optional<int> readInteger(QStringView text);

// Told when a command was a tap (a click, or the end of a press), so whoever sent it can look
// for a text field that got the focus.
class TapListener {
public:
    virtual void tapped() = 0;

protected:
    ~TapListener() = default;
};

// Carries out one command of the remote's vocabulary, in the datagram grammar ("M,3.5,-1.25",
// "CL", "K,é"): the same table whichever way the command came. False when the name is none of
// its commands. What an operation throws goes to the caller.
bool runRemoteCommand(QStringView command, MouseController& controller, TapListener& taps);

}  // namespace beamlet
