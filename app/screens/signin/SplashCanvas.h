#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

namespace doduvadiv::app {

struct SplashTimeline;

// A decorative view redrawn on a timeline: each frame is `paint` of the
// view's size at the shared clock's time (seconds since 2001). The timeline
// runs only while the view is shown, at most `framesPerSecond` times a
// second, and not at all with reduce motion (a still picture at t = 0).
// Every shown canvas follows one timeline: the frames of one tick are drawn
// and shown together, so a window repaints once per tick. Hidden from
// accessibility and from the mouse. Main thread.
class SplashCanvas : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, QSizeF, double t)>;

    SplashCanvas(int framesPerSecond, Painter paint, QWidget *parent = nullptr);
    ~SplashCanvas() override;
    void setPainter(Painter paint) { m_paint = std::move(paint); }

    // Frames drawn off the main thread. `make(t)`, called on the main thread,
    // returns the work that draws the frame at t into a picture. Each tick hands
    // the next frame's work to the shared pool (one at a time) and repaints the
    // frame region when its picture is in; any other repaint draws the picture
    // it needs at once. Drawn on a pool thread, the raster engine does not spread
    // each fill over more threads, which cost far more than the drawing itself.
    using FrameWork = std::function<QImage()>;
    void setFrameMaker(std::function<FrameWork(double t)> make) { m_make = std::move(make); }
    // The picture of the frame at t, for the painter of a canvas with a frame maker.
    QImage framePicture(double t);

    // What each frame redraws (the whole view unless set): what lies under
    // an opaque neighbour, or between a rim's edges, need not be drawn again.
    void setFrameRegion(std::function<QRegion()> region) { m_region = std::move(region); }

    // Forget what the view keeps between frames (its backdrop changed) and draw again.
    void invalidate();
    void setInvalidate(std::function<void()> forget) { m_forget = std::move(forget); }

    // The time the next frame shows: the start of the current frame's slot
    // (every repaint within one slot, whatever asked for it, is the same picture).
    double now() const;
    bool running() const;
    // Frames drawn by every canvas of the process, for the benchmark.
    static quint64 framesDrawn();
    // Whether canvases move (not with reduce motion: the t = 0 picture).
    static bool animated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend struct SplashTimeline;
    // What the timeline's tick at the canvas's `now()` asks of it: work for the
    // pool, or (without a frame maker) a repaint it makes at once.
    FrameWork frameDue(double t);
    void frameMade(QImage picture, double t, quint64 generation);
    void repaintFrame();

    int m_framesPerSecond;
    Painter m_paint;
    std::function<QRegion()> m_region;
    std::function<void()> m_forget;
    double m_tickTime = -1; // the moment the last tick showed (canvases without a frame maker)
    std::function<FrameWork(double t)> m_make;
    QImage m_picture;
    double m_pictureTime = -1;
    quint64 m_generation = 0; // a picture made for an older size or backdrop is dropped
    bool m_working = false;
    bool m_delivering = false; // this repaint shows the pool's picture
};

// The full-window background lines (24 frames a second) over a still
// backdrop (the parent's window colour unless given): the backdrop is drawn
// once per size into a picture the view keeps, each frame's lines once per
// frame; a repaint within a frame (the rim's, say) is a copy. Opaque: it
// paints every pixel.
SplashCanvas *makeSplashWaves(QWidget *parent, std::function<void(QPainter &, QSize)> backdrop = {});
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
