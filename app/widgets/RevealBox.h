#pragma once

#include "widgets/Spring.h"

#include <QWidget>

class QGraphicsOpacityEffect;

namespace doduvadiv::app {

// Holds one content widget and opens downwards to show it: opening and closing,
// and changes of the content's height, run on a spring while the box is on
// screen (the content slides down from the top edge and fades in); off screen
// they take effect at once. When the spring rests the box is exactly as tall
// as its content (or hidden when closed). Main thread.
class RevealBox : public QWidget {
    Q_OBJECT
public:
    RevealBox(QWidget *content, Spring spring, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool isOpen() const { return m_open; }
    // Unanimated: the box takes its new state at once (a reused row shown anew).
    void setOpen(bool open, bool animated = true);
    // The content's height may have changed: move to it on the spring.
    void contentChanged();
    bool isAnimating() const;
    // The content's own height at `width`: the box's height once open and at rest.
    int contentHeight(int width) const;
    // Jumps to the end of a running change.
    void finish();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The height the box asks for moved a step on the spring. Its own layout
    // places it at the next turn; a parent placed by hand (a list's row) takes
    // its new height now, or that layout squeezes what is above the box into
    // the old height for a frame.
    void stepped();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void start(bool fade);
    void jump();
    void step(double progress);
    void place();

    QWidget *m_content;
    SpringAnimation *m_spring;
    QGraphicsOpacityEffect *m_fade = nullptr;
    bool m_open = false;
    bool m_fading = false;
    int m_from = 0;  // the height shown when the running change began
    double m_progress = 1;
};

} // namespace doduvadiv::app
