#pragma once

#include "model/kit/ModelTiming.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "briefing/ContextBrief.h"
#include "memory/LearnedMemory.h"
#include "records/JSONListStore.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace doduvadiv {

class AppSettings;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;

// Gathers short briefs about open tasks, recent meetings and recurring
// topics ahead of time, once an hour outside calls, through the background
// runner; keeps them in "context-index.json". Main thread.
class BackgroundIndex : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool indexing READ indexing NOTIFY indexingChanged)
    Q_PROPERTY(QString indexProgress READ indexProgress NOTIFY indexProgressChanged)

public:
    static constexpr int jobLimit = 8;
    static constexpr int briefCharacters = 4000;

    struct Neighbours {
        AppSettings *settings;
        ProviderSettings *providers;
        const Runners *runners;
        // Whether a meeting is under way: no run starts, and a run pauses, while one is.
        std::function<bool()> meetingIsLive;
        WorkspaceData *data;
        MeetingList *meetings;
        // What the user's memory holds now: the topics to gather and what each prompt knows.
        std::function<const LearnedMemory &()> learned;
        // Looks up the people of upcoming meetings after each run.
        std::function<QCoro::Task<void>()> lookUpPeopleAhead;
        std::shared_ptr<EventLog> log;
        std::shared_ptr<Clock> clock;
        ModelTiming timing;
    };

    BackgroundIndex(const QString &folder, Neighbours neighbours, QObject *parent = nullptr);

    const std::vector<ContextBrief> &briefs() const { return m_briefs; }
    void setBriefs(std::vector<ContextBrief> briefs);
    const JSONListStore<ContextBrief> &briefStore() const { return m_briefStore; }
    bool indexing() const { return m_indexing; }
    QString indexProgress() const { return m_indexProgress; }

    // The hourly timer, and one run shortly after start.
    void scheduleIndex();
    void stopSchedule();
    // One run; the timer passes false, the settings button and "--index-now" true.
    void runIndex(bool force);
    // The brief about a task, meeting or topic, or none.
    std::optional<ContextBrief> brief(const std::optional<QString> &id) const;

Q_SIGNALS:
    void briefsChanged();
    void indexingChanged();
    void indexProgressChanged();
    // A run ended (after the people look-up); tests wait for it.
    void runFinished();

private:
    void setIndexing(bool on);
    void setIndexProgress(const QString &text);

    Neighbours m_n;
    JSONListStore<ContextBrief> m_briefStore;
    std::vector<ContextBrief> m_briefs;
    bool m_indexing = false;
    QString m_indexProgress;
    QPointer<QTimer> m_indexTimer;
};

} // namespace doduvadiv
