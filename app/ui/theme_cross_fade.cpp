#include "ui/theme_cross_fade.h"

#include "core/memory_release.h"

#include <QQuickWindow>
#include <QSGOpacityNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

namespace beamlet::ui {

ThemeCrossFade::ThemeCrossFade(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void ThemeCrossFade::setDuration(int ms) {
    if (m_duration == ms) return;
    m_duration = ms;
    Q_EMIT durationChanged();
}

bool ThemeCrossFade::fadeFromCurrentPicture() {
    QQuickWindow* shownIn = window();
    if (!shownIn || !shownIn->isExposed() || m_duration <= 0) return false;
    // Timed from the choice: a slow grab or first frame shortens what is seen of the fade
    // rather than putting off its end.
    QElapsedTimer clock;
    clock.start();
    QImage picture = shownIn->grabWindow();
    if (picture.isNull()) return false;
    m_picture = std::move(picture);
    m_pictureChanged = true;
    m_clock = clock;
    ++m_fadeNumber;
    setFading(true);
    update();
    return true;
}

// On the render thread, with the GUI thread waiting, so the members are safe to use.
QSGNode* ThemeCrossFade::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* fade = static_cast<QSGOpacityNode*>(old);
    const qreal progress = m_fading ? qreal(m_clock.elapsed()) / m_duration : 1;
    if (progress >= 1) {
        delete fade;  // with the picture's texture
        m_picture = QImage();
        m_pictureChanged = false;
        if (m_fading) {
            // Over: told on the GUI thread, unless a newer fade has begun by then.
            QMetaObject::invokeMethod(
                this,
                [this, ended = m_fadeNumber] {
                    if (ended != m_fadeNumber) return;
                    setFading(false);
                    releaseFreeMemory();
                },
                Qt::QueuedConnection);
        }
        return nullptr;
    }
    if (!fade) fade = new QSGOpacityNode;
    if (m_pictureChanged) {
        delete fade->firstChild();
        auto* picture = new QSGSimpleTextureNode;
        picture->setOwnsTexture(true);
        picture->setTexture(window()->createTextureFromImage(m_picture));
        fade->appendChildNode(picture);
        // The texture holds its own copy.
        m_picture = QImage();
        m_pictureChanged = false;
    }
    static_cast<QSGSimpleTextureNode*>(fade->firstChild())->setRect(boundingRect());
    fade->setOpacity(1 - progress);
    update();  // the next step
    return fade;
}

void ThemeCrossFade::setFading(bool fading) {
    if (m_fading == fading) return;
    m_fading = fading;
    Q_EMIT fadingChanged();
}

}  // namespace beamlet::ui
