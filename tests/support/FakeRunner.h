#pragma once

#include "base/Async.h"
#include "base/Error.h"
#include "llm/LLMRunner.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>

namespace doduvadiv::test {

// One scripted model reply.
struct Reply {
    QString text;                // the whole reply
    QStringList pieces;          // streamed texts (each the whole reply so far), sent before returning
    std::optional<QString> fail; // thrown as an Error with this description
    int delayMs = 0;             // waited before answering (and between streamed pieces)
    bool never = false;          // answers only long after the engine's call limit

    static Reply ok(QString text, int delayMs = 0) { return {std::move(text), {}, std::nullopt, delayMs, false}; }
    static Reply error(QString description, int delayMs = 0) { return {{}, {}, std::move(description), delayMs, false}; }
    static Reply hang() { return {{}, {}, std::nullopt, 0, true}; }
    // Streams every prefix of `text` cut at the given lengths, then returns the whole text.
    static Reply streamed(QString text, QList<int> cuts, int delayMs = 0) {
        Reply r{text, {}, std::nullopt, delayMs, false};
        for (int c : cuts)
            r.pieces.append(text.left(c));
        return r;
    }
};

// A runner that answers from scripts. Rules come first: the first rule whose
// text occurs in the prompt answers, whatever the kind of call (for callers
// whose calls come in no fixed order, like a whole meeting). Otherwise one
// queue per kind of call answers: `run` in fast mode (spots and question
// checks), `run` in workspace mode (look-ups, investigations without a
// function) and `stream` (answer drafts). An empty queue answers "[]" (run)
// or "{}" (stream).
class FakeRunner : public LLMRunner {
public:
    using LLMRunner::run;
    static constexpr int lateMs = 600;

    struct Rule {
        QString promptContains;
        Reply reply;
        int times = -1; // answers this many calls, -1 for every call
    };
    struct State {
        std::vector<Rule> rules;
        std::deque<Reply> fast, workspace, stream;
        QStringList fastPrompts, workspacePrompts, streamPrompts;
        int running = 0;
    };
    // Answers every call (or the first `times`) whose prompt holds the text.
    void when(const QString &promptContains, Reply reply, int times = -1) {
        state->rules.push_back(Rule{promptContains, std::move(reply), times});
    }
    std::shared_ptr<State> state = std::make_shared<State>();

    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken = CancelToken()) const override {
        auto s = state;
        Reply r;
        if (mode == LLMMode::Fast) {
            s->fastPrompts.append(prompt);
            r = take(*s, prompt, s->fast, QStringLiteral("[]"));
        } else {
            s->workspacePrompts.append(prompt);
            r = take(*s, prompt, s->workspace, QStringLiteral("{}"));
        }
        auto reply = answer(s, r, {});
        co_return co_await std::move(reply);
    }

    QCoro::Task<QString> stream(QString prompt, LLMMode, ImageInputs, StreamHandler onEvent,
                                CancelToken = CancelToken()) const override {
        auto s = state;
        s->streamPrompts.append(prompt);
        Reply r = take(*s, prompt, s->stream, QStringLiteral("{}"));
        auto reply = answer(s, r, onEvent);
        co_return co_await std::move(reply);
    }

private:
// GCC 12 at -O3 sees the optional text of a reply copied into a coroutine
// frame as maybe uninitialised; it is always built.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    static Reply take(State &s, const QString &prompt, std::deque<Reply> &queue, const QString &fallback) {
        for (auto it = s.rules.begin(); it != s.rules.end(); ++it) {
            if (!prompt.contains(it->promptContains))
                continue;
            Reply r = it->reply;
            if (it->times > 0 && --it->times == 0)
                s.rules.erase(it);
            return r;
        }
        if (queue.empty())
            return Reply::ok(fallback);
        Reply r = std::move(queue.front());
        queue.pop_front();
        return r;
    }
#pragma GCC diagnostic pop

    static QCoro::Task<QString> answer(std::shared_ptr<State> s, Reply r, StreamHandler onEvent) {
        ++s->running;
        // Tasks are built in their own statement: GCC 12 mishandles temporaries across a co_await.
        if (r.never) {
            // Long past the limits the tests set, yet over before the test ends,
            // so no call is left hanging at exit.
            auto late = sleepFor(std::chrono::milliseconds(lateMs));
            co_await std::move(late);
        }
        for (const QString &piece : r.pieces) {
            if (r.delayMs > 0) {
                auto pause = sleepFor(std::chrono::milliseconds(r.delayMs));
                co_await std::move(pause);
            }
            if (onEvent)
                onEvent(StreamEvent::text(piece));
        }
        if (r.delayMs > 0) {
            auto pause = sleepFor(std::chrono::milliseconds(r.delayMs));
            co_await std::move(pause);
        }
        --s->running;
        if (r.fail)
            throw Error(*r.fail);
        co_return r.text;
    }
};

} // namespace doduvadiv::test
Q_DECLARE_METATYPE(doduvadiv::test::Reply)
