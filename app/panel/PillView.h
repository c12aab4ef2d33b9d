#pragma once

#include "panel/PillGlyph.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace doduvadiv {
class AnswerListModel;
class AppModel;
class HintListModel;
}

namespace doduvadiv::app {

class ClickOrDrag;
class HintPanelController;

// The pill's content: the glyph of the chosen style, moving while a meeting is
// live or a question for the user waits (at most 24 frames a second, none
// otherwise); a click opens the panel, a drag moves the pill, a right click
// offers its commands; for assistive tools it is a button whose press opens the
// panel. Main thread.
class PillView : public QWidget {
    Q_OBJECT
public:
    static constexpr double talkingFor = 2.5; // seconds after the last caption change
    static constexpr int frameInterval = 42;  // ms: at most 24 frames a second

    PillView(AppModel *model, HintPanelController *controller, QWidget *parent = nullptr);

    // The glyph of the frame at the model clock's present moment.
    PillGlyph glyph() const;
    bool questionForYou() const;
    bool talking() const;
    bool animating() const;
    int framesDrawn() const { return m_frames; }
    ClickOrDrag *surface() const { return m_surface; }
    // Seconds since 2001-01-01 00:00:00 UTC.
    static double referenceTime(const QDateTime &t);
    // Re-reads the stored style (the picker changed it).
    void restyle();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class PillAccessible;
    void refresh();
    void showPanel();

    QPointer<AppModel> m_model;
    HintPanelController *m_controller;
    HintListModel *m_hints;
    AnswerListModel *m_answers;
    ClickOrDrag *m_surface;
    QTimer *m_frameTimer;
    PillStyle m_style;
    QDateTime m_heardAt; // the distant past until the first caption
    bool m_lastTalking = false;
    QDateTime m_talkingChangedAt;
    int m_frames = 0;
};

} // namespace doduvadiv::app
