#pragma once

#include <QRegion>
#include <QWidget>
#include <functional>

class QTimer;

namespace doduvadiv::app {

// A decorative view redrawn on a timeline: each frame is `paint` of the
// view's size at the shared clock's time (seconds since 2001). The timeline
// runs only while the view is shown, at most `framesPerSecond` times a
// second, and not at all with reduce motion (a still picture at t = 0).
// Hidden from accessibility and from the mouse. Main thread.
class SplashCanvas : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, QSizeF, double t)>;

    SplashCanvas(int framesPerSecond, Painter paint, QWidget *parent = nullptr);

    // What each frame redraws (the whole view unless set): what lies under
    // an opaque neighbour, or between a rim's edges, need not be drawn again.
    void setFrameRegion(std::function<QRegion()> region) { m_region = std::move(region); }

    // The time the next frame shows.
    double now() const;
    bool running() const;
    // Frames drawn by every canvas of the process, for the benchmark.
    static quint64 framesDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();

    Painter m_paint;
    std::function<QRegion()> m_region;
    QTimer *m_timer;
};

// The full-window background lines of the splash (24 frames a second).
SplashCanvas *makeSplashWaves(QWidget *parent);
// The wave panel of the provider block (30 frames a second).
SplashCanvas *makeSoundWave(QWidget *parent);

// The card's turning rim, laid over the card (30 frames a second); it
// follows its parent's size.
class TurningEdge : public SplashCanvas {
    Q_OBJECT
public:
    TurningEdge(qreal cornerRadius, QWidget *card);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace doduvadiv::app
