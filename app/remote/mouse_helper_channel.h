#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace beamlet {

// The channel on which the host program answers remote control's questions about the desktop.
inline constexpr char kMouseHelperChannel[] = "com.beamlet/mouse_helper";
inline constexpr char kIsTextInputActiveMethod[] = "isTextInputActive";

// Installs the host's handler, run on the context object's thread: "isTextInputActive" (any
// arguments ignored) answers what the probe says; every other method is not implemented.
void installMouseHelperChannel(QObject* context, std::function<bool()> probe);

// Asks the host whether a text field has the focus. An absent answer reads as no; throws
// MethodCallError when the host does not answer.
QCoro::Task<bool> askHostTextInputActive();

}  // namespace beamlet
