/*
 * Drafts follow-up messages with the model, stores them on the meeting record and files glossary
 * guides in the archive. A draft passes from the checks and the prompt in draftFollowUp to the
 * coroutine, which waits for the reply, looks the meeting up again and saves a changed copy. The
 * set of meetings being drafted ties the two together: it holds an id from the request until the
 * coroutine ends, and blocks a second request for that meeting. All data comes and goes through
 * the service functions, many of which may be left empty.
 */
#include "model/aftercall/FollowUps.h"

#include "base/Error.h"
#include "base/JSON.h"
#include "records/TermIndex.h"
#include "base/Settings.h"
#include "base/Text.h"

#include <QPointer>

namespace doduvadiv {

FollowUps::FollowUps(Services services, QObject *parent) : QObject(parent), m_s(std::move(services)) {
    if (!m_s.clock)
        m_s.clock = Clock::shared();
}

FollowUpDraft::Style FollowUps::lastStyle() {
    const QVariant stored = Settings::value(styleKey);
    // The type is checked first, so a stored value that is not a string reads as e-mail without
    // being converted.
    const bool slack = stored.typeId() == QMetaType::QString &&
                       FollowUpDraft::styleFrom(stored.toString()) == FollowUpDraft::Style::Slack;
    return slack ? FollowUpDraft::Style::Slack : FollowUpDraft::Style::Email;
}

// The pointer leads into the list the service returned, so use it before that list can change and
// don't keep it across a wait. Callers change a copy and hand it to upsert.
const MeetingRecord *FollowUps::find(const QString &id) const {
    if (!m_s.meetings)
        return nullptr;
    for (const MeetingRecord &m : m_s.meetings())
        if (m.id == id)
            return &m;
    return nullptr;
}

void FollowUps::draftFollowUp(const QString &meetingID, std::optional<FollowUpDraft::Style> style) {
    if (!m_s.isConfigured || !m_s.isConfigured() || m_drafting.contains(meetingID))
        return;
    const MeetingRecord *meeting = find(meetingID);
    if (!meeting || !meeting->summary)
        return;
    const FollowUpDraft::Style settled = style.value_or(lastStyle());
    // Saved before the model runs, so the chosen style is remembered even when the draft fails.
    Settings::setValue(styleKey, FollowUpDraft::rawValue(settled));
    m_drafting.insert(meetingID);
    Q_EMIT draftingFollowUpChanged();
    std::vector<WorkItem> open;
    for (const WorkItem &item : m_s.workItems ? m_s.workItems() : std::vector<WorkItem>())
        if (item.meetingID == meetingID && !item.done)
            open.push_back(item);
    // The prompt is finished here, while the meeting pointer is still at hand; the coroutine gets
    // only values, which outlive this call.
    const QString prompt =
        m_s.prompt ? m_s.prompt(*meeting, open, settled, m_s.profile ? m_s.profile() : UserProfile()) : QString();
    // A QCoro task starts at once and goes on after its handle is dropped. With no runner it ends
    // before this call returns, and draftEnded has then already been sent.
    auto task = draft(m_s.summaryRunner ? m_s.summaryRunner() : nullptr, prompt, meetingID, settled);
    Q_UNUSED(task);
}

QCoro::Task<void> FollowUps::draft(LLMRunnerPtr runner, QString prompt, QString meetingID,
                                   FollowUpDraft::Style style) {
    // This object may be destroyed during the wait. The guard detects that, and the log is held
    // separately because the failure path writes to it before the guard is checked.
    QPointer<FollowUps> self(this);
    const std::shared_ptr<EventLog> log = m_s.log;
    std::optional<QString> reply;
    try {
        if (!runner)
            throw Error(QStringLiteral("No AI provider is set up."));
        auto running = runner->run(prompt, LLMMode::Fast);
        reply = co_await std::move(running);
    } catch (const std::exception &e) {
        if (log)
            log->write(QStringLiteral("follow-up draft failed: ") + describe(e));
    }
    if (!self)
        co_return;
    // A failed call and a blank reply are treated alike: the record keeps whatever follow-up it
    // had.
    const QString text = reply ? Text::trimmed(*reply) : QString();
    // The record as it is now: the model may have taken a while.
    if (!text.isEmpty())
        if (const MeetingRecord *meeting = find(meetingID)) {
            MeetingRecord updated = *meeting;
            updated.followUp = FollowUpDraft{style, text, m_s.clock->now()};
            if (m_s.upsert)
                m_s.upsert(updated);
        }
    // Done after success and failure alike; an id left in the set would block later drafts for
    // this meeting.
    m_drafting.remove(meetingID);
    Q_EMIT draftingFollowUpChanged();
    Q_EMIT draftEnded(meetingID);
}

QString FollowUps::makeGlossaryGuide(const std::optional<QString> &space) {
    const std::vector<MeetingRecord> meetings = m_s.meetingsIn ? m_s.meetingsIn(space) : std::vector<MeetingRecord>();
    const std::vector<TermEntry> entries = TermIndex::build(meetings, m_s.profile ? m_s.profile() : UserProfile());
    std::optional<QString> team;
    if (space)
        for (const Space &s : m_s.spaces ? m_s.spaces() : std::vector<Space>())
            if (s.id == *space)
                team = s.name;
    ArchiveItem guide;
    guide.id = JSON::newUUID();
    guide.kind = ArchiveItem::Kind::Document;
    guide.markdown = m_s.guideMarkdown ? m_s.guideMarkdown(entries, team, m_s.clock->now()) : QString();
    guide.request = guideRequest;
    guide.title = ArchiveItem::titleOf(guide.markdown, guideRequest.isEmpty() ? QStringLiteral("Untitled document")
                                                                               : Text::prefix(guideRequest, 60));
    guide.createdAt = m_s.clock->now();
    // A meeting that explains several terms is listed once: entries with meetings a, b and b, c
    // give three ids.
    QSet<QString> ids;
    for (const TermEntry &entry : entries)
        for (const QString &id : entry.meetingIDs)
            ids.insert(id);
    guide.meetingIDs = QStringList(ids.begin(), ids.end());
    guide.spaceID = space;
    if (!space && !guide.meetingIDs.isEmpty())
        if (const MeetingRecord *first = find(guide.meetingIDs.first()))
            guide.spaceID = first->spaceID;
    static const std::vector<ArchiveItem> none;
    // The setter takes the whole list, so the archive is copied, extended by the guide and handed
    // back.
    std::vector<ArchiveItem> archive = m_s.archive ? m_s.archive() : none;
    archive.push_back(guide);
    if (m_s.setArchive)
        m_s.setArchive(std::move(archive));
    Q_EMIT glossaryGuideMade(guide.id);
    return guide.id;
}

// Works only on a follow-up that already exists and keeps its style and date. Unchanged text
// causes no save; other text is stored as typed, even when empty.
void FollowUps::editFollowUp(const QString &meetingID, const QString &text) {
    const MeetingRecord *meeting = find(meetingID);
    if (!meeting || !meeting->followUp || meeting->followUp->text == text)
        return;
    MeetingRecord updated = *meeting;
    updated.followUp->text = text;
    if (m_s.upsert)
        m_s.upsert(updated);
}

} // namespace doduvadiv
