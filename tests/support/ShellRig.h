#pragma once

#include "model/AppModel.h"

#include "base/Clock.h"

#include <QStringList>
#include <memory>

namespace doduvadiv::test {

// What an app model asked its windows to do, in order.
struct WindowRecorder : PanelPresenter, MainWindowPresenter, SetupWindowPresenter {
    QStringList calls;
    void show() override { calls << QStringLiteral("panel.show"); }
    void hide(double after) override { calls << QStringLiteral("panel.hide %1").arg(after); }
    void show(const std::optional<QString> &id) override { calls << QStringLiteral("main.show ") + id.value_or("-"); }
    void show(bool fromStart) override { calls << QStringLiteral("setup.show %1").arg(fromStart); }
    void close() override { calls << QStringLiteral("setup.close"); }
};

// No program is using audio.
class NoAudio : public AudioProcessList {
public:
    QCoro::Task<std::vector<AudioProcess>> running(Direction) override { co_return {}; }
};

// Services for a model whose windows are recorded.
inline AppServices recordedServices(const std::shared_ptr<WindowRecorder> &recorder) {
    AppServices s;
    s.audioProcesses = std::make_shared<NoAudio>();
    s.panel = recorder;
    s.mainWindow = recorder;
    s.setupWindow = recorder;
    s.appLanguage = QStringLiteral("en");
    return s;
}

} // namespace doduvadiv::test
