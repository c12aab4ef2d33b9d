#include "window/MainWindowController.h"
#include "window/AfterPaint.h"
#include "window/FrameLog.h"

#include "window/MainView.h"
#include "window/MainWindow.h"

#include "model/AppModel.h"
#include "model/ask/AskChat.h"
#include "model/navigation/MainNavigation.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace doduvadiv::app {

MainWindowController::MainWindowController(const ScreenTable &screens)
    : m_screens(screens), m_navigation(std::make_unique<MainNavigation>()) {}

MainWindowController::~MainWindowController() {
    // Views of this model must not outlive it.
    delete m_window.data();
}

void MainWindowController::setModel(AppModel *model) {
    QObject::disconnect(m_askWanted);
    m_model = model;
    forgetDeletedSpace();
    if (model)
        m_askWanted = QObject::connect(model->askChat(), &AskChat::askWanted, m_navigation.get(),
                                       [navigation = m_navigation.get()] { navigation->setSection(MainNavigation::Section::Ask); });
}

void MainWindowController::host(AppModel *model) {
    m_window->setView(new MainView(model, m_navigation.get(), m_screens));
}

void MainWindowController::show(const std::optional<QString> &meetingID) {
    if (meetingID)
        m_navigation->openMeeting(*meetingID);
    if (!m_window) {
        m_window = new MainWindow;
        FrameLog::watch(m_window);
        host(m_model);
        m_window->placeOnScreen();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowController::showPrep() {
    m_navigation->setSection(MainNavigation::Section::Prep);
    show(std::nullopt);
}

void MainWindowController::showPeople() {
    m_navigation->setSection(MainNavigation::Section::People);
    show(std::nullopt);
}

void MainWindowController::adopt(MainWindowController &other, AppModel *model) {
    if (!other.m_window)
        return;
    MainWindow *window = other.m_window;
    other.m_window = nullptr;
    delete m_window.data();
    m_window = window;
    host(model);
}

void MainWindowController::showArchive() { m_navigation->setSection(MainNavigation::Section::Archive); }

void MainWindowController::showSection(MainNavigation::Section section) { m_navigation->setSection(section); }

void MainWindowController::showCalendarSettings() {
    AppSettings::setSettingsTab(QStringLiteral("meetings"));
    m_navigation->setSection(MainNavigation::Section::Settings);
    if (!m_window)
        return;
    // Once the new page is laid out, its calendars section goes to the top.
    QTimer::singleShot(0, m_window, [window = m_window] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The section is found by its header's text: the window knows no screen.
        for (QLabel *header : window->findChildren<QLabel *>()) {
            if (header->text() != QStringLiteral("Calendars") || !header->parentWidget())
                continue;
            QWidget *section = header->parentWidget();
            for (QWidget *w = section->parentWidget(); w; w = w->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                    scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint(0, 0)).y());
                    return;
                }
        }
    });
}

std::optional<QString> MainWindowController::selectedSpace() const {
    forgetDeletedSpace();
    return m_navigation->space();
}

void MainWindowController::forgetDeletedSpace() const {
    // A stored space deleted since (here or on another computer) filters nothing: forgotten where it is read.
    if (m_model && m_navigation->space() && !m_model->workspaceItems()->space(m_navigation->space()))
        m_navigation->setSpace(std::nullopt);
}

void MainWindowController::afterNextPaint(std::function<void()> then) {
    if (!m_window || !m_window->isVisible()) {
        then();
        return;
    }
    // Once the whole window was drawn and flushed: the turn after its paint.
    // It runs also when the window goes meanwhile: what waits for it is still to be done.
    AfterPaint::start([window = QPointer<QWidget>(m_window)](QWidget *painted) { return painted->window() == window; },
                      std::chrono::milliseconds(0), paintBound, std::move(then));
}

} // namespace doduvadiv::app
