#pragma once

#include "model/AppModel.h"

#include <QStringList>
#include <QTest>

#include <functional>
#include <vector>

namespace doduvadiv::test {

// What an app model asked its windows to do, in order.
struct WindowRecorder : PanelPresenter, MainWindowPresenter, SetupWindowPresenter {
    QStringList calls;
    void show() override { calls << QStringLiteral("panel.show"); }
    void hide(double after) override { calls << QStringLiteral("panel.hide %1").arg(after); }
    void show(const std::optional<QString> &id) override { calls << QStringLiteral("main.show ") + id.value_or("-"); }
    void showPrep() override { calls << QStringLiteral("main.prep"); }
    void show(bool fromStart) override { calls << QStringLiteral("setup.show %1").arg(fromStart); }
    void close() override { calls << QStringLiteral("setup.close"); }
    std::optional<QString> space; // the window's selected space
    void showArchive() override { calls << QStringLiteral("main.archive"); }
    void showSection(MainNavigation::Section section) override {
        calls << QStringLiteral("main.section ") + MainNavigation::rawValue(section);
    }
    void showCalendarSettings() override { calls << QStringLiteral("main.calendarSettings"); }
    std::optional<QString> selectedSpace() const override { return space; }
    // With holdPaints, what waits for the window to draw runs only when drawn() says so.
    bool holdPaints = false;
    std::vector<std::function<void()>> paintWaits;
    void afterNextPaint(std::function<void()> then) override {
        if (holdPaints)
            paintWaits.push_back(std::move(then));
        else
            then();
    }
    void drawn() {
        for (const std::function<void()> &then : std::exchange(paintWaits, {}))
            then();
    }
};

// No program is using audio: the detector polls and finds nothing.
class NoAudio : public AudioProcessList {
public:
    QCoro::Task<std::vector<AudioProcess>> running(Direction) override { co_return {}; }
};

// Runs the event loop until the model's start-up has taken the stored
// meetings (read on a thread of their own) and what follows them.
inline bool started(AppModel &model) {
    return QTest::qWaitFor([&] { return model.isStarted(); }, 20000);
}
inline bool started(AppModel *model) { return model && started(*model); }

} // namespace doduvadiv::test
