#pragma once

class QQmlEngine;
class QQuickWindow;

namespace beamlet::ui {

// Prepares the process for the window. Call once a QGuiApplication exists and before the first
// QML engine: registers the Beamlet.Ui types, loads the fonts shipped in the resources (Inter for
// text with colour emoji as its fallback, Material Icons for icons), makes Inter the application
// font and selects the Material style, dark. Shipping the fonts makes the window look the same
// on every system. Windows made afterwards get no depth or stencil buffer.
void setUpUiToolkit();

// Makes the window's renderer order its items without the depth buffer that setUpUiToolkit
// leaves out. Call before the window is first shown.
void prepareWindow(QQuickWindow& window);

// Lets the engine find the Beamlet.Ui module in the resources.
void addUiImportPath(QQmlEngine& engine);

}  // namespace beamlet::ui
