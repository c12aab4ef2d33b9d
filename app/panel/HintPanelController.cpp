/*
 * Decides which of two floating windows, the full panel or the small pill, is on screen, and
 * makes, places, hides and deletes them. The stored minimized setting picks the path in show();
 * minimize() and restore() write that setting before they switch windows. Each window is made on
 * first use, and making it gives up while no model is set, so setModel() has to come before the
 * first show(). One timer carries the delayed hides. A window's position is checked against the
 * screens each time it is shown, as a screen may have gone since.
 */
#include "panel/HintPanelController.h"

#include "panel/DesktopHints.h"
#include "panel/HintPanelView.h"
#include "panel/PanelPlacement.h"
#include "panel/PanelWindow.h"
#include "panel/PillView.h"

#include "model/AppModel.h"
#include "model/live/AnswerListModel.h"
#include "model/settings/AppSettings.h"
#include "widgets/FrameAutosave.h"
#include "widgets/TrayArea.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>

namespace doduvadiv::app {

namespace {
QList<QRect> availableAreas() {
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}
// The active window's screen, else the primary one; none without screens.
QScreen *mainScreen() {
    if (QWidget *active = QApplication::activeWindow())
        if (QScreen *screen = active->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

// Saves the pill's frame whenever the user moves it.
class FrameWatcher : public QObject {
public:
    // The watcher is a child of the window it filters, so it is deleted with that window.
    FrameWatcher(QWidget *window, std::function<void()> save) : QObject(window), m_save(std::move(save)) {
        window->installEventFilter(this);
    }
    // Moves made by the program arrive here as well and are saved the same way. Returning false
    // lets the window still handle the event.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Hide)
            m_save();
        return false;
    }

private:
    std::function<void()> m_save;
};
} // namespace

HintPanelController::HintPanelController() {
    m_hideTimer.setSingleShot(true);
    QObject::connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (m_panel)
            m_panel->hide();
        if (m_pill)
            m_pill->hide();
    });
}

// Both windows are created without a parent, so they have to be deleted here; a window that was
// never made is a null pointer, which delete accepts.
HintPanelController::~HintPanelController() {
    delete m_panel.data();
    delete m_pill.data();
}

bool HintPanelController::minimized() { return AppSettings::panelMinimized(); }
void HintPanelController::setMinimized(bool minimized) { AppSettings::setPanelMinimized(minimized); }

QWidget *HintPanelController::panelWindow() const { return m_panel; }
QWidget *HintPanelController::pillWindow() const { return m_pill; }
HintPanelView *HintPanelController::panelView() const { return m_view; }
PillView *HintPanelController::pillView() const { return m_pillView; }

void HintPanelController::show() {
    // Stopped first, or a hide asked for earlier would close the window that is shown now.
    m_hideTimer.stop();
    if (minimized()) {
        showPill();
        return;
    }
    if (m_pill)
        m_pill->hide();
    if (!m_panel)
        createPanel();
    if (!m_panel)
        return;
    // A panel still on some screen stays where the user left it; only one that is off screen goes
    // back to the default place.
    if (PanelPlacement::offScreen(m_panel->frameGeometry(), availableAreas()))
        placePanel();
    m_panel->show();
    m_panel->raise();
}

void HintPanelController::hide(double afterSeconds) {
    // One timer, replaced by every show or hide; 0 fires on the next turn of the event loop.
    const double seconds = std::isfinite(afterSeconds) ? std::clamp(afterSeconds, 0.0, 86400.0) : 0.0;
    // The clamp keeps the product within int, at most 86400 * 1000 = 86,400,000 ms. 2.5 s starts
    // 2500 ms; a negative, infinite or NaN value starts 0.
    m_hideTimer.start(int(seconds * 1000));
}

void HintPanelController::minimize() {
    setMinimized(true);
    if (m_model) {
        // Takes the ids of all rows in the answer model, including those the panel's filter or
        // card limit keeps from view.
        QSet<QString> ids;
        const AnswerListModel *answers = m_model->live()->answerModel();
        for (int row = 0; row < answers->rowCount(); ++row)
            ids.insert(answers->idAt(row));
        m_model->setAnswersAtMinimize(std::move(ids));
    }
    if (m_panel)
        m_panel->hide();
    showPill();
}

void HintPanelController::restore() {
    setMinimized(false);
    show();
}

// Leaves the panel sized and placed but hidden. The size is set before placePanel(), which
// computes the origin from it.
void HintPanelController::createPanel() {
    if (!m_model)
        return;
    m_panel = new PanelWindow;
    m_panel->resize(panelSize);
    m_panel->setMinimumSize(panelMinimum);
    m_view = new HintPanelView(m_model);
    connect(m_view, &HintPanelView::minimizeRequested, this, &HintPanelController::minimize);
    m_panel->setContent(m_view);
    DesktopHints::showOnAllDesktops(m_panel);
    placePanel();
}

void HintPanelController::placePanel() {
    if (!m_panel)
        return;
    if (QScreen *screen = mainScreen())
        m_panel->move(PanelPlacement::panelOrigin(m_panel->size(), screen->availableGeometry(), TrayArea::current()));
}

void HintPanelController::createPill() {
    if (!m_model)
        return;
    m_pill = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint |
                                      Qt::WindowDoesNotAcceptFocus);
    m_pill->setAttribute(Qt::WA_ShowWithoutActivating);
    m_pill->setAttribute(Qt::WA_TranslucentBackground);
    m_pill->setWindowTitle(QStringLiteral("Doduvadiv"));
    m_pillView = new PillView(m_model, this, m_pill);
    m_pill->resize(PillStyles::size(PillStyles::stored()));
    m_pillView->setGeometry(m_pill->rect());
    DesktopHints::showOnAllDesktops(m_pill);
    // The default place is used only when no saved frame could be restored.
    if (!FrameAutosave::restore(m_pill, pillFrameName))
        placePill();
    new FrameWatcher(m_pill, [this] { savePillFrame(); });
}

void HintPanelController::placePill() {
    if (!m_pill)
        return;
    if (QScreen *screen = mainScreen())
        m_pill->move(PanelPlacement::pillOrigin(PillStyles::stored(), screen->availableGeometry(), TrayArea::current()));
}

void HintPanelController::savePillFrame() {
    if (m_pill)
        FrameAutosave::save(m_pill, pillFrameName);
}

void HintPanelController::showPill() {
    if (!m_pill)
        createPill();
    if (!m_pill)
        return;
    // Comes before the screen check, since a new style can change the pill's size and with it the
    // frame being checked.
    restyle();
    if (PanelPlacement::offScreen(m_pill->frameGeometry(), availableAreas()))
        placePill();
    m_pill->show();
    m_pill->raise();
}

void HintPanelController::restyle() {
    if (!m_pill)
        return;
    const PillStyle style = PillStyles::stored();
    const QRect frame(m_pill->pos(), m_pill->size());
    const QRect next = PanelPlacement::restyled(frame, style, PanelPlacement::screenOf(frame, availableAreas()));
    m_pill->setGeometry(next);
    // Without a compositor the pill is cut to its outline instead of drawn translucent.
    if (!DesktopHints::compositing())
        m_pill->setMask(QRegion(m_pill->rect(), style == PillStyle::Tide || style == PillStyle::Halo
                                                    ? QRegion::Ellipse
                                                    : QRegion::Rectangle));
    // The pill has no layout, so its view is resized by hand to fill it.
    if (m_pillView) {
        m_pillView->setGeometry(m_pill->rect());
        m_pillView->restyle();
    }
}

} // namespace doduvadiv::app
