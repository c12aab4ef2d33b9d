#pragma once

#include "model/workspace/Workspace.h"
#include "model/kit/ModelTiming.h"

#include "base/Clock.h"
#include "demo/DemoScript.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace doduvadiv {

class AskChat;
class LiveMeeting;
class PanelPresenter;

// The demo's scripted meeting and Ask answer, played into the model's own
// state so the panel and the Ask screen show them through their bindings. No
// capture, engine, model or event-log line is involved. Each playback is a
// task of the meeting under way: stopping the meeting ends it, and what is
// cancelled writes nothing more. Main thread.
class DemoPlayback {
public:
    using Pace = std::function<QCoro::Task<void>(std::chrono::milliseconds, CancelToken)>;

    struct Neighbours {
        Workspace workspace;
        QPointer<LiveMeeting> live;
        QPointer<AskChat> chat;
        std::shared_ptr<PanelPresenter> panel;
        // Every wait of a playback.
        Pace pace;
    };

    static constexpr std::chrono::milliseconds meetingLeadIn{3000};
    static constexpr std::chrono::milliseconds answerLeadIn{1200};
    static constexpr std::chrono::milliseconds perWord{45};
    static inline const QString listening = QStringLiteral("Listening");

    explicit DemoPlayback(Neighbours neighbours) : m_n(std::move(neighbours)) {}

    // Makes a fresh, unsaved meeting current, shows the panel and plays the
    // script into it after the lead-in; returns at once.
    void playMeeting(std::vector<Demo::Step> script);
    // Shows the question alone in the chat and lets the answer grow word by
    // word after the lead-in; returns at once.
    void playAsk(const QString &question, const QString &answer);

    // The answer's pieces as they are shown: split at every blank, empty pieces kept.
    static QStringList pieces(const QString &answer);

private:
    Neighbours m_n;
};

} // namespace doduvadiv
