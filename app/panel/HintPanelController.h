#pragma once

#include "panel/PillStyle.h"

#include "model/workspace/Presenters.h"

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <memory>

class QWidget;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class HintPanelView;
class PanelWindow;
class PillView;

// The two floating windows of a call for one app model: the hint panel and
// the listening pill that stands in for it while the user keeps it minimized.
// Each is made once, on first use, and afterwards only shown and hidden; they
// never take the keyboard focus when shown. Main thread.
class HintPanelController : public QObject, public PanelPresenter {
    Q_OBJECT
public:
    static inline const QString pillFrameName = QStringLiteral("DoduvadivPill");
    static constexpr QSize panelSize{380, 520};
    static constexpr QSize panelMinimum{320, 260};

    HintPanelController();
    ~HintPanelController() override;

    // The model whose windows these are (set once the model exists).
    void setModel(AppModel *model) { m_model = model; }
    AppModel *model() const { return m_model; }

    // The pill when minimized, else the panel; cancels a pending hide.
    void show() override;
    // Hides both after the given seconds unless show() or hide() comes first; 0: on the next turn.
    void hide(double afterSeconds) override;
    // From the panel to the pill, remembering which answers were showing.
    void minimize();
    // From the pill (or the menu) back to the panel.
    void restore();
    // The pill takes the stored style's size, keeping its top and left edges.
    void restyle() override;

    // The stored preference: the user keeps the panel minimized.
    static bool minimized();
    static void setMinimized(bool minimized);

    QWidget *panelWindow() const;
    HintPanelView *panelView() const;
    QWidget *pillWindow() const;
    PillView *pillView() const;
    bool hidePending() const { return m_hideTimer.isActive(); }

private:
    void createPanel();
    void createPill();
    void showPill();
    void placePanel();
    void placePill();
    void savePillFrame();

    QPointer<AppModel> m_model;
    QPointer<PanelWindow> m_panel;
    QPointer<HintPanelView> m_view;
    QPointer<QWidget> m_pill;
    QPointer<PillView> m_pillView;
    QTimer m_hideTimer;
};

} // namespace doduvadiv::app
