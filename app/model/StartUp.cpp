#include "model/StartUp.h"

#include "model/AppModel.h"
#include "model/meetings/CatchUp.h"
#include "model/meetings/MeetingWordIndex.h"
#include "model/meetings/TranscriptCleanup.h"

#include "base/Settings.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QSignalBlocker>

namespace doduvadiv {

namespace {
Q_LOGGING_CATEGORY(startLog, "doduvadiv.start", QtWarningMsg)
} // namespace

StartUp::StartUp(AppModel &model) : QObject(&model), m_model(model) {}

void StartUp::readStoredMeetings() {
    // Legacy sessions become meetings once; then every meeting, newest
    // first, read off this thread (the list while the window is built, the
    // lines once it has drawn the list): the steps that need them (6, 8, 14, 15, 18–20, the clean-up, 26, 28 and 32)
    // follow in takeStoredMeetings.
    m_model.m_meetings->store().importLegacySessions(m_model.m_folder + QStringLiteral("/sessions"));
    // Brought forward: a meeting a crash left behind is stored before the
    // meetings are read, so it is among them, and before a meeting started
    // meanwhile could write a copy of its own.
    {
        QSignalBlocker quiet(m_model.m_meetings);
        m_model.m_crashCopy->recoverInProgressMeeting(*m_model.m_meetings);
    }
    m_readFrom = m_model.m_meetings->revision();
    auto *reading = new QFutureWatcher<std::vector<MeetingRecord>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        m_storedMeetings = reading->future().takeResult();
        reading->deleteLater();
        takeStoredMeetingsWhenReady();
    });
    // Catch-up and the rest act on whether a provider is usable: they wait
    // for the keyring's answer (or its bound) too.
    connect(m_model.m_providers, &ProviderSettings::keysKnownChanged, this, &StartUp::takeStoredMeetingsWhenReady);
    m_readWhole = [this, reading] { reading->setFuture(m_model.m_meetings->readInBackground()); };
    // The list read ahead without its lines shows before every line is in.
    if (std::optional<QFuture<std::vector<MeetingRecord>>> ahead = m_model.m_meetings->store().takeListedAhead()) {
        auto *listing = new QFutureWatcher<std::vector<MeetingRecord>>(this);
        connect(listing, &QFutureWatcherBase::finished, this, [this, listing] {
            showListedMeetings(listing->future().takeResult());
            listing->deleteLater();
            m_listingDone = true;
            readWholeWhenDrawn();
        });
        listing->setFuture(*ahead);
    } else {
        std::exchange(m_readWhole, nullptr)();
    }
}

void StartUp::showWindowNext() {
    // After the constructor has returned; the stored meetings join the
    // window's lists when they are in.
    QTimer::singleShot(0, this, [this] {
        if (m_model.m_settings->setupComplete())
            m_model.mainWindow().show(std::nullopt);
        else
            m_model.setupWindow().show(false);
        m_windowStepDone = true;
        m_model.mainWindow().afterNextPaint([self = QPointer<StartUp>(this)] {
            if (self)
                self->firstFrameDrawn();
        });
        readWholeWhenDrawn();
        takeStoredMeetingsWhenReady();
    });
}

void StartUp::afterFirstFrame(std::function<void()> then) {
    if (m_firstFrameDrawn)
        then();
    else
        m_afterFirstFrame.push_back(std::move(then));
}

void StartUp::firstFrameDrawn() {
    m_firstFrameDrawn = true;
    // A model retired meanwhile leaves the work to the one that follows it.
    if (m_model.m_retired)
        return;
    for (const std::function<void()> &then : std::exchange(m_afterFirstFrame, {}))
        then();
}

void StartUp::showListedMeetings(std::vector<MeetingRecord> listed) {
    // Too late (the whole records are in) or the list changed meanwhile.
    if (listed.empty() || m_meetingsTaken || m_model.m_retired || m_storedMeetings || m_model.m_meetings->revision() != m_readFrom)
        return;
    {
        // Not a change of any meeting: what a listener does on hearing of it
        // is one, and must not pass for part of the list.
        QSignalBlocker quiet(m_model.m_meetings);
        m_model.m_meetings->setMeetings(std::move(listed));
        m_readFrom = m_model.m_meetings->revision();
    }
    m_listShown = true;
    qCInfo(startLog) << "stored meetings listed:" << m_model.m_meetings->meetings().size();
    Q_EMIT m_model.m_meetings->meetingsReset();
    Q_EMIT m_model.m_meetings->meetingsChanged();
}

void StartUp::readWholeWhenDrawn() {
    // Read beside the window as it is built and drawn, the lines (every
    // processor for a moment) took its thread's turns and slowed its first frame.
    if (!m_readWhole || !m_listingDone || !m_windowStepDone)
        return;
    m_model.mainWindow().afterNextPaint([self = QPointer<StartUp>(this), read = std::exchange(m_readWhole, nullptr)] {
        if (!self)
            return;
        // The one-time clean-up goes first, on the files: its work is over
        // before the lines come in, and the list reads the cleaned records
        // once, as at any later start. Its names are those of the people in
        // the list shown, the meetings' as they will be read.
        if (self->m_listShown && TranscriptCleanup::due())
            QCoro::connect(self->m_model.m_cleanup->cleanStoredFiles(), self.data(), read);
        else
            read();
    });
}

void StartUp::takeStoredMeetingsWhenReady() {
    if (m_windowStepDone && m_storedMeetings && m_model.m_providers->keysKnown())
        takeStoredMeetings();
}

void StartUp::takeStoredMeetings() {
    if (m_model.m_started || m_model.m_retired)
        return;
    m_meetingsTaken = true;
    std::vector<MeetingRecord> stored =
        std::exchange(m_storedMeetings, std::nullopt).value_or(std::vector<MeetingRecord>{});
    // Taking the stored meetings changes the list without telling its listeners until it is whole:
    // the word index takes the list to the pool when told, and a change while
    // it holds it copies every meeting.
    const quint64 listedAt = m_model.m_meetings->revision();
    {
        QSignalBlocker quiet(m_model.m_meetings);
        // A meeting saved while the read was under way is read again with
        // the rest (only changed files are decoded again).
        if (m_model.m_meetings->revision() == m_readFrom)
            m_model.m_meetings->setMeetings(std::move(stored));
        else
            m_model.m_meetings->load();
        m_model.m_firstRun->seedSampleMeeting();
        // Briefs without a date take their meeting's start (not written back).
        m_model.m_index->setBriefs(
            CatchUp::datedBriefs(m_model.m_index->briefStore().load(), m_model.m_data->workItems(), m_model.m_meetings->meetings()));
    }
    if (m_model.m_meetings->revision() != listedAt) {
        // Screens built before the list was in show it whole.
        Q_EMIT m_model.m_meetings->meetingsReset();
        Q_EMIT m_model.m_meetings->meetingsChanged();
    }
    qCInfo(startLog) << "stored meetings shown:" << m_model.m_meetings->meetings().size();
    // The window draws the list before the work that can follow it.
    m_model.mainWindow().afterNextPaint([self = QPointer<StartUp>(this)] {
        if (self)
            self->finishStartUp();
    });
}

void StartUp::finishStartUp() {
    if (m_model.m_started || m_model.m_retired)
        return;
    m_model.m_memory->relearn(m_model.m_meetings->meetings());
    // Catch-up over the newest meetings.
    for (const MeetingRecord &m : CatchUp::recaps(m_model.m_meetings->meetings()))
        m_model.m_recap->summarize(m.id);
    backfillTasks();
    // Answer reviews that never got their score.
    for (const MeetingRecord &m : CatchUp::reviews(m_model.m_meetings->meetings(), m_model.now()))
        m_model.m_coaching->review(m.id);
    m_model.m_cleanup->cleanSavedTranscripts();
    m_model.m_upkeep->recapInterruptedMeetings();
    // The folder sync's schedule, once the stored meetings are in.
    m_model.m_sync->startSync();
    m_model.m_inbox->startTeamUpdates();
    if (!m_model.m_services.demo)
        QCoro::connect(m_model.m_signIn->loadProviders(), m_model.m_signIn, [] {});
    m_model.m_started = true;
    // A call is followed once the meetings it may continue are known.
    m_model.startDetectionIfAllowed();
    m_model.m_askPipeline->meetingWords()->letGo();
    Q_EMIT m_model.started();
    m_model.handleLaunchArguments();
}

void StartUp::backfillTasks() {
    QSet<QString> backfilled = AppSettings::uuidSet(Settings::value(QStringLiteral("tasksBackfilled")));
    for (const MeetingRecord &m : CatchUp::backfills(m_model.m_meetings->meetings(), m_model.m_data->workItems(), backfilled, m_model.now())) {
        backfilled.insert(m.id);
        m_model.m_recap->summarize(m.id); // the recap run extracts the meeting's tasks
    }
    // Sorted, so an unchanged set is an unchanged value and is not written again.
    QStringList list(backfilled.begin(), backfilled.end());
    list.sort();
    Settings::setValue(QStringLiteral("tasksBackfilled"), list);
}

} // namespace doduvadiv
