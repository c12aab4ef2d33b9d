/*
 * Plays a canned script or a canned answer into the live meeting and the chat on a timer.
 * playMeeting and playAsk set up the starting state at once, then hand a coroutine to the live
 * meeting, which holds it as one of its tasks. The coroutines keep weak pointers and test them
 * with the token again after a wait, since the meeting or chat can disappear in between.
 */
#include "model/devmodes/DemoPlayback.h"

#include "model/ask/AskChat.h"
#include "model/live/LiveMeeting.h"
#include "model/workspace/Presenters.h"

#include "base/JSON.h"
#include "base/TaskHandle.h"
#include "demo/DemoCast.h"

#include <cmath>

namespace doduvadiv {

namespace {

using ms = std::chrono::milliseconds;

// A cancelled wait ends early; the step after it checks the token and stops.
QCoro::Task<void> wait(const DemoPlayback::Pace &pace, ms duration, CancelToken token) {
    // Swallowing the cancellation lets playAnswer reach its last lines and clear the chatting
    // flag; a throw would skip them.
    try {
        auto waiting = pace(duration, token);
        co_await std::move(waiting);
    } catch (const CancelledError &) {
    }
}

// The coroutine may start running inside the call that made it: the first
// await lets the caller finish setting up.
QCoro::Task<void> firstTurn(CancelToken token) {
    try {
        auto waiting = sleepFor(ms(0), token);
        co_await std::move(waiting);
    } catch (const CancelledError &) {
    }
}

// Turns a script's pause into whole milliseconds: 2.5 gives 2500, while a negative, infinite or
// NaN value gives no wait. The cap of one day keeps the product within range for the rounding.
ms secondsToWait(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return ms(0);
    return ms(qint64(std::llround(std::min(seconds, 86'400.0) * 1000)));
}

QCoro::Task<void> playScript(QPointer<LiveMeeting> live, DemoPlayback::Pace pace, std::vector<Demo::Step> script,
                             CancelToken token) {
    co_await firstTurn(token);
    co_await wait(pace, DemoPlayback::meetingLeadIn, token);
    // The test at the top of each round also catches a cancel during the previous pause, so no
    // further step is played after it.
    for (const Demo::Step &step : script) {
        if (token.isCancelled() || !live)
            co_return;
        if (const auto *say = std::get_if<Demo::Say>(&step)) {
            live->playLine(say->speaker + QStringLiteral(": ") + say->text);
        } else if (const auto *hint = std::get_if<Hint>(&step)) {
            live->playHint(*hint);
        } else if (const auto *answer = std::get_if<SuggestedAnswer>(&step)) {
            live->playAnswer(*answer);
        } else if (const auto *pause = std::get_if<Demo::Pause>(&step)) {
            co_await wait(pace, secondsToWait(pause->seconds), token);
        }
    }
}

QCoro::Task<void> playAnswer(QPointer<AskChat> chat, DemoPlayback::Pace pace, QString answer, QDateTime date,
                             CancelToken token) {
    co_await firstTurn(token);
    co_await wait(pace, DemoPlayback::answerLeadIn, token);
    if (!token.isCancelled() && chat) {
        const QString lineID = JSON::newUUID();
        // An empty line goes in first; each round then replaces the text of that line, found by
        // its ID.
        chat->appendLine(ChatLine(lineID, ChatLine::Role::Assistant, QString(), date, std::nullopt));
        QString shown;
        for (const QString &piece : DemoPlayback::pieces(answer)) {
            if (token.isCancelled() || !chat)
                break;
            // Putting the blank back between pieces keeps double blanks: "a  b" splits into "a",
            // "" and "b", and shown grows from "a" to "a " to "a  b".
            shown += shown.isEmpty() ? piece : QLatin1Char(' ') + piece;
            chat->setChatText(shown, lineID);
            co_await wait(pace, DemoPlayback::perWord, token);
        }
    }
    // Also when cancelled: no answer is being written any more.
    if (chat)
        chat->setChatting(false);
}

} // namespace

QStringList DemoPlayback::pieces(const QString &answer) { return answer.split(QLatin1Char(' ')); }

void DemoPlayback::playMeeting(std::vector<Demo::Step> script) {
    if (!m_n.live)
        return;
    MeetingRecord meeting;
    meeting.id = JSON::newUUID();
    meeting.title = QStringLiteral("Platform standup");
    meeting.app = QStringLiteral("Zoom");
    meeting.startedAt = m_n.workspace.clock->now();
    meeting.attendees = {DemoCast::standupHost.full(), DemoCast::migrationEngineer.full(),
                         DemoCast::rollbackOwner.full(), DemoCast::dashboardEngineer.full()};
    meeting.answers.emplace();
    m_n.live->beginScripted(std::move(meeting));
    m_n.live->setSaveSession(false);
    m_n.live->setStatus(listening);
    m_n.panel->show();
    // Everything is captured by value, so the playback doesn't depend on this object staying
    // alive.
    m_n.live->addTask(TaskHandle::start([live = m_n.live, pace = m_n.pace, script = std::move(script)](CancelToken token) {
        return playScript(live, pace, script, std::move(token));
    }));
}

void DemoPlayback::playAsk(const QString &question, const QString &answer) {
    // The live meeting is needed here too, because it holds the answer's task.
    if (!m_n.chat || !m_n.live)
        return;
    const QDateTime date = m_n.workspace.clock->now();
    m_n.chat->setChat({ChatLine(JSON::newUUID(), ChatLine::Role::User, question, date, std::nullopt)});
    // Stays on through the lead-in and the typing; playAnswer switches it off at its end,
    // cancelled or not.
    m_n.chat->setChatting(true);
    m_n.live->addTask(TaskHandle::start([chat = m_n.chat, pace = m_n.pace, answer, date](CancelToken token) {
        return playAnswer(chat, pace, answer, date, std::move(token));
    }));
}

} // namespace doduvadiv
