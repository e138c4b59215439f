#pragma once

#include <QtQml/qqmlregistration.h>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>

namespace beamlet::ui {

// A still picture of the whole window laid over it and faded out, while the theme changes
// underneath at once: each frame of the fade composes two layers, where animating every colour
// would redo every glass blur in every frame. It takes no input, is not announced to screen
// readers, and holds no picture once the fade is over.
class ThemeCrossFade : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool fading READ isFading NOTIFY fadingChanged)

public:
    explicit ThemeCrossFade(QQuickItem* parent = nullptr);

    int duration() const { return m_duration; }
    void setDuration(int ms);
    bool isFading() const { return m_fading; }

    // Covers the window with what it shows now and starts fading that picture out; a fade still
    // running is part of the picture. False, covering nothing, when the window is not on screen.
    Q_INVOKABLE bool fadeFromCurrentPicture();

Q_SIGNALS:
    void durationChanged();
    void fadingChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void setFading(bool fading);

    int m_duration = 200;
    // Changed on the GUI thread only, together with its signal, so that a reader never sees the
    // fade over before it is told so.
    bool m_fading = false;
    // Which fade is running: the end of an earlier one, told late, must not end a newer one.
    quint64 m_fadeNumber = 0;
    QImage m_picture;
    bool m_pictureChanged = false;
    // The wall clock, not Qt's animation drivers: they step one display interval per frame, so
    // on a renderer slower than the display a fade would last several times its length.
    QElapsedTimer m_clock;
};

}  // namespace beamlet::ui
