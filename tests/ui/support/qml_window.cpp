/*
 * Loads a QML document into an engine of its own, shows its root window and gives tests its items,
 * expressions and pixels. Both load() overloads and loadText() end in show(), which sets the root
 * and window pointers the other calls use without checking, so a load has to succeed before them.
 */
#include "qml_window.h"

#include "ui/ui_toolkit.h"

#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

namespace beamlet::test {

QmlWindow::QmlWindow() {
    ui::addUiImportPath(m_engine);
}

QmlWindow::~QmlWindow() = default;

bool QmlWindow::load(const QUrl& url) {
    QQmlComponent component(&m_engine, url);
    return show(component);
}

bool QmlWindow::loadText(const QByteArray& qml) {
    QQmlComponent component(&m_engine);
    // The made-up address serves as the base for relative references in the text and as its name
    // in error messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    return show(component);
}

bool QmlWindow::load(const QUrl& url, const QVariantMap& properties) {
    QQmlComponent component(&m_engine, url);
    return show(component, properties);
}

bool QmlWindow::show(QQmlComponent& component, const QVariantMap& properties) {
    // Initial properties go in during creation, because a required property left unset makes it
    // fail and return null.
    m_root.reset(component.createWithInitialProperties(properties));
    if (!m_root) {
        m_error = component.errorString();
        return false;
    }
    // A second view of the object m_root owns, so it must not be deleted through this pointer.
    m_window = qobject_cast<QQuickWindow*>(m_root.get());
    if (!m_window) {
        m_error = QStringLiteral("the root is not a Window");
        return false;
    }
    ui::prepareWindow(*m_window);
    m_window->setPosition(0, 0);
    m_window->show();
    m_window->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_window)) {
        m_error = QStringLiteral("the window was never exposed");
        return false;
    }
    return waitForFrame();
}

QVariant QmlWindow::evaluate(const QString& expression) {
    // Runs in the root's own context, so ids of the document resolve too. An error is only logged.
    QQmlExpression script(m_engine.contextForObject(m_root.get()), m_root.get(), expression);
    const QVariant result = script.evaluate();
    if (script.hasError()) qWarning("%s", qPrintable(script.error().toString()));
    return result;
}

QVariant QmlWindow::property(const char* name) const {
    return m_root->property(name);
}

QQuickItem* QmlWindow::item(const QString& objectName) const {
    return m_root->findChild<QQuickItem*>(objectName);
}

bool QmlWindow::waitForFrame() {
    // The spy listens before the update is requested, so the frame cannot slip by unseen. False
    // after 10 seconds without one.
    QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
    m_window->update();
    return swapped.wait(10000);
}

QImage QmlWindow::grab() {
    QImage image = m_window->grabWindow();
    image.setDevicePixelRatio(1);
    return image;
}

bool colorsClose(const QColor& a, const QColor& b, int tolerance) {
    // At tolerance 3, red 100 matches 103 but not 104. Alpha counts like the other channels.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace beamlet::test
