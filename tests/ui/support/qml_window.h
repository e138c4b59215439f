#pragma once

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <memory>

namespace beamlet::test {

// A QML document whose root is a Window, loaded with the Beamlet.Ui module, shown, and drawn at
// least once.
class QmlWindow {
public:
    QmlWindow();
    ~QmlWindow();
    QmlWindow(const QmlWindow&) = delete;
    QmlWindow& operator=(const QmlWindow&) = delete;

    // False, with the reason in errorString(), when the document does not load or never shows.
    bool load(const QUrl& url);
    bool loadText(const QByteArray& qml);
    // With the document's required properties.
    bool load(const QUrl& url, const QVariantMap& properties);
    QString errorString() const { return m_error; }

    QQuickWindow* window() const { return m_window; }
    QQmlEngine& engine() { return m_engine; }
    // Evaluates a JavaScript expression in the root object's scope, as a binding would.
    QVariant evaluate(const QString& expression);
    // A root object's property.
    QVariant property(const char* name) const;
    // The named item anywhere under the root (objectName).
    QQuickItem* item(const QString& objectName) const;

    // Waits until the window has drawn a new frame.
    bool waitForFrame();
    // What the window shows now, one pixel per logical pixel.
    QImage grab();
    QColor pixel(QPoint at) { return grab().pixelColor(at); }

private:
    bool show(QQmlComponent& component, const QVariantMap& properties = {});

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow* m_window = nullptr;
    QString m_error;
};

// Whether each channel of the two colours differs by at most `tolerance`.
bool colorsClose(const QColor& a, const QColor& b, int tolerance = 3);

}  // namespace beamlet::test
