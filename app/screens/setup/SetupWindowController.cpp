/*
 * Makes, centres, shows and hides the top-level window that hosts a SetupView. Both ways of
 * showing it build the window on first use and keep it afterwards; build() fills it through
 * replaceContent(), which caps the view's height with fitToScreen(). Window, view and model are
 * held in QPointers, which turn null when the object is destroyed.
 */
#include "screens/setup/SetupWindowController.h"

#include "model/AppModel.h"
#include "screens/setup/SetupView.h"

#include "base/Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace doduvadiv::app {

// The window has no parent widget to delete it, and its view goes with it as a child. The pointer
// is null when nothing was ever shown, and deleting null does nothing.
SetupWindowController::~SetupWindowController() { delete m_window.data(); }

void SetupWindowController::build() {
    m_window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                        Qt::CustomizeWindowHint);
    m_window->setObjectName(QStringLiteral("setupWindow"));
    m_window->setWindowTitle(windowTitle);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes its content's size hint and cannot be resized by hand, so it follows the
    // height that fitToScreen() gives the view.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    replaceContent();
    m_window->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The window has no frame yet, so room for the title bar is added by hand: a 680 by 640
        // view is centred as a 680 by 680 rectangle.
        QRect frame(QPoint(), m_window->size() + QSize(0, titleBarAllowance));
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

void SetupWindowController::fitToScreen() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !m_view)
        return;
    // A hidden window, or one not framed yet, gives 0 here, and then the allowance stands in. With
    // 600 px available the view gets at most 560.
    const int frame = m_window->isVisible() ? m_window->frameGeometry().height() - m_window->height() : 0;
    m_view->fitHeight(screen->availableGeometry().height() - (frame > 0 ? frame : titleBarAllowance));
}

void SetupWindowController::replaceContent() {
    delete m_view.data();
    if (!m_model)
        return;
    QPointer<QWidget> window = m_window;
    // Finishing closes the window, when it is still there.
    m_view = new SetupView(*m_model, m_screens, [window] {
        if (window)
            window->close();
    }, m_window);
    m_window->layout()->addWidget(m_view);
    fitToScreen();
}

void SetupWindowController::show(bool fromStart) {
    if (fromStart && m_window) {
        // Removed before the new view is made, because the view picks its first step from this
        // key.
        Settings::remove(SetupView::stepKey);
        replaceContent();
    }
    if (!m_window)
        build();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SetupWindowController::showWithoutActivating() {
    if (!m_window)
        build();
    if (m_window->isVisible())
        return;
    // As the panel: shown, the focus left where it is. Qt reads the widget's
    // WA_ShowWithoutActivating only when it makes the native window; its
    // window's property is read at every show, so it is set for this one.
    m_window->winId();
    QWindow *window = m_window->windowHandle();
    window->setProperty("_q_showWithoutActivating", true);
    m_window->show();
    window->setProperty("_q_showWithoutActivating", QVariant());
}

void SetupWindowController::close() {
    if (m_window)
        m_window->hide();
}

} // namespace doduvadiv::app
