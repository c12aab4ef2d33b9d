/*
 * Keeps follow-up messages on meeting records and files glossary guides in the archive. A draft
 * runs from draftFollowUp() into the coroutine draft(), which awaits the model and puts the reply
 * into the meeting list. Typed edits go another way: the list shows them at once, m_editsDue holds
 * the newest text per meeting, and the pause timer hands them to one LatestWrite per meeting. The
 * two ways meet in settleEdits(), which has to run before a new draft is stored, or a late edit
 * could overwrite it.
 */
#include "model/recap/FollowUps.h"

#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/Runners.h"
#include "model/workspace/WorkspaceItems.h"

#include "base/Error.h"
#include "base/JSON.h"
#include "base/LatestWrite.h"
#include "records/TermIndex.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "briefing/FollowUpPrompt.h"
#include "briefing/GlossaryGuide.h"

#include <QPointer>

namespace doduvadiv {

namespace {
// Long enough to span the gap between keys, short enough that a quick switch
// to another app finds the text on disk.
constexpr int editPauseMs = 300;
} // namespace

// m_store is taken from m_n, since the parameter has been moved from by then; this relies on m_n
// being declared before m_store.
FollowUps::FollowUps(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)), m_store(m_n.workspace.meetings->store()) {
    m_editPause.setSingleShot(true);
    m_editPause.setInterval(editPauseMs);
    connect(&m_editPause, &QTimer::timeout, this, &FollowUps::writeEdits);
}

// The wait comes before the members are destroyed, so the write queues still exist while their
// last jobs finish.
FollowUps::~FollowUps() { waitForEdits(); }

FollowUpDraft::Style FollowUps::lastStyle() {
    // A stored value that isn't a string is not converted; it counts as e-mail.
    const QVariant stored = Settings::value(styleKey);
    const bool slack = stored.typeId() == QMetaType::QString &&
                       FollowUpDraft::styleFrom(stored.toString()) == FollowUpDraft::Style::Slack;
    return slack ? FollowUpDraft::Style::Slack : FollowUpDraft::Style::Email;
}

// The result points into the list's own records, so callers copy the record before they change it
// and look it up again after an await.
const MeetingRecord *FollowUps::find(const QString &id) const {
    for (const MeetingRecord &m : m_n.workspace.meetings->meetings())
        if (m.id == id)
            return &m;
    return nullptr;
}

void FollowUps::draftFollowUp(const QString &meetingID, std::optional<FollowUpDraft::Style> style) {
    // A second request for the same meeting is ignored until the first ends, while different
    // meetings can be drafted side by side.
    if (!m_n.workspace.providers->isConfigured() || m_drafting.contains(meetingID))
        return;
    const MeetingRecord *meeting = find(meetingID);
    if (!meeting || !meeting->summary)
        return;
    const FollowUpDraft::Style settled = style.value_or(lastStyle());
    // Saved before the model answers, so the choice is remembered even when the draft fails.
    Settings::setValue(styleKey, FollowUpDraft::rawValue(settled));
    m_drafting.insert(meetingID);
    Q_EMIT draftingFollowUpChanged();
    std::vector<WorkItem> open;
    for (const WorkItem &item : m_n.workspace.data->workItems())
        if (item.meetingID == meetingID && !item.done)
            open.push_back(item);
    const QString prompt = followUpPrompt(*meeting, open, settled, m_n.workspace.data->profile());
    // The coroutine gets finished copies and holds no reference into the list while it waits. A
    // QCoro task starts at the call and carries on after its handle is dropped.
    auto task = draft(m_n.workspace.runners->runner(Purpose::Summary), prompt, meetingID, settled);
    Q_UNUSED(task);
}

QCoro::Task<void> FollowUps::draft(LLMRunnerPtr runner, QString prompt, QString meetingID,
                                   FollowUpDraft::Style style) {
    // Both are taken before the await because this object may be gone after it; the failure branch
    // writes to the log before self is checked.
    QPointer<FollowUps> self(this);
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    std::optional<QString> reply;
    try {
        // Thrown into the handler below, so a missing runner ends like a failed call, with the
        // drafting mark removed.
        if (!runner)
            throw Error(QStringLiteral("No AI provider is set up."));
        auto running = runner->run(prompt, LLMMode::Fast);
        reply = co_await std::move(running);
    } catch (const std::exception &e) {
        log->write(QStringLiteral("follow-up draft failed: ") + describe(e));
    }
    if (!self)
        co_return;
    // A failed call and a reply of nothing but spaces both become empty text, which leaves the
    // earlier draft in place.
    const QString text = reply ? Text::trimmed(*reply) : QString();
    // The record as it is now: the model may have taken a while.
    if (!text.isEmpty() && !retired())
        if (const MeetingRecord *meeting = find(meetingID)) {
            MeetingRecord updated = *meeting;
            updated.followUp = FollowUpDraft{style, text, m_n.workspace.clock->now()};
            // The new draft replaces what was typed over the old one.
            settleEdits(meetingID);
            m_n.workspace.meetings->upsert(updated);
        }
    // Reached after success and failure alike; a mark left behind would make draftFollowUp()
    // refuse this meeting from then on.
    m_drafting.remove(meetingID);
    Q_EMIT draftingFollowUpChanged();
    Q_EMIT draftEnded(meetingID);
}

QString FollowUps::makeGlossaryGuide(const std::optional<QString> &space) {
    std::vector<MeetingRecord> meetings;
    for (const MeetingRecord &m : m_n.workspace.meetings->meetings())
        if (!space || m.spaceID == space)
            meetings.push_back(m);
    const std::vector<TermEntry> entries = TermIndex::build(meetings, m_n.workspace.data->profile());
    // Stays empty when no space was asked for or its id is unknown.
    std::optional<QString> team;
    if (space)
        for (const Space &s : m_n.workspace.data->spaces())
            if (s.id == *space)
                team = s.name;
    ArchiveItem guide;
    guide.id = JSON::newUUID();
    guide.kind = ArchiveItem::Kind::Document;
    guide.markdown = GlossaryGuide::markdown(entries, team, m_n.workspace.clock->now());
    guide.request = guideRequest;
    guide.title = ArchiveItem::titleOf(guide.markdown, guideRequest.isEmpty() ? QStringLiteral("Untitled document")
                                                                               : Text::prefix(guideRequest, 60));
    guide.createdAt = m_n.workspace.clock->now();
    // A set, so that a meeting counts once: terms from meetings a and a, b give two ids, not
    // three.
    QSet<QString> ids;
    for (const TermEntry &entry : entries)
        for (const QString &id : entry.meetingIDs)
            ids.insert(id);
    guide.meetingIDs = QStringList(ids.begin(), ids.end());
    guide.spaceID = space;
    // A guide to all meetings takes the space of the first meeting listed; with no meetings listed
    // it has none.
    if (!space && !guide.meetingIDs.isEmpty())
        if (const MeetingRecord *first = find(guide.meetingIDs.first()))
            guide.spaceID = first->spaceID;
    // The new item is added to a copy of the current archive and handed over before the signal
    // goes out, since a listener opens the archive by this id.
    std::vector<ArchiveItem> archive = m_n.workspace.data->archive();
    archive.push_back(guide);
    m_n.items->saveArchive(std::move(archive));
    Q_EMIT glossaryGuideMade(guide.id);
    return guide.id;
}

void FollowUps::editFollowUp(const QString &meetingID, const QString &text) {
    const MeetingRecord *meeting = find(meetingID);
    // An edit needs a draft to change, and text equal to what is shown starts no write.
    if (!meeting || !meeting->followUp || meeting->followUp->text == text)
        return;
    MeetingRecord updated = *meeting;
    updated.followUp->text = text;
    m_n.workspace.meetings->showSaved({std::move(updated)});
    // Replaces the meeting's earlier entry: "Hi", "Hi a" and "Hi all" typed without a pause leave
    // just "Hi all" to write.
    m_editsDue.insert(meetingID, text);
    // Starting a running timer begins the pause again. All meetings share it, so typing in one
    // also delays the others' edits.
    m_editPause.start();
}

void FollowUps::writeEdits() {
    for (auto due = m_editsDue.cbegin(); due != m_editsDue.cend(); ++due) {
        // The first edit of a meeting creates its queue, which is then kept so that later waits
        // can find it.
        std::unique_ptr<LatestWrite> &writes = m_editWrites[due.key()];
        if (!writes)
            writes = std::make_unique<LatestWrite>();
        // Only the text changes in the file as it is then: a recap or a
        // clean-up written meanwhile stays.
        writes->post([store = m_store, id = due.key(), text = due.value()] {
            store.update(id, [&text](MeetingRecord stored) -> std::optional<MeetingRecord> {
                // No record is returned when the draft is gone or already holds this text, so an
                // edit can't bring a removed draft back.
                if (!stored.followUp || stored.followUp->text == text)
                    return std::nullopt;
                stored.followUp->text = text;
                return stored;
            });
        });
    }
    m_editsDue.clear();
}

// Removing the due text stops the timer from handing it over later, and the wait covers a write
// already posted. Other meetings' edits stay due.
void FollowUps::settleEdits(const QString &meetingID) {
    m_editsDue.remove(meetingID);
    if (const auto writes = m_editWrites.find(meetingID); writes != m_editWrites.end())
        writes->second->wait();
}

// The due edits are posted before the wait; waiting first would miss the text typed since the last
// pause.
void FollowUps::waitForEdits() {
    m_editPause.stop();
    writeEdits();
    for (auto &[id, writes] : m_editWrites)
        writes->wait();
}

} // namespace doduvadiv
