/*
 * Feeds a recapped meeting into two stores in turn: first the learned memory, which is fetched,
 * changed and handed back as a whole value, then the external tool if several gates agree. The
 * second step is a coroutine nobody awaits, so learn() can return before the recap is stored, and
 * the outcome arrives as a log line and the recapSaved signal.
 */
#include "model/aftercall/MeetingLearning.h"

#include "base/DateStyle.h"

#include <QPointer>

namespace doduvadiv {

MeetingLearning::MeetingLearning(Services services, QObject *parent) : QObject(parent), m_s(std::move(services)) {}

QString MeetingLearning::recapText(const MeetingRecord &meeting) {
    // Without a summary the text still carries the date and title and ends after the colon, plus
    // any explained terms.
    const MeetingSummary summary = meeting.summary.value_or(MeetingSummary());
    QString text = DateStyle::abbreviated(meeting.startedAt) + QStringLiteral(" meeting \"") + meeting.displayTitle() +
                   QStringLiteral("\": ") + summary.summary;
    if (!summary.keyPoints.isEmpty())
        text += QStringLiteral(" Key points: ") + summary.keyPoints.join(QStringLiteral("; "));
    if (!summary.actionItems.isEmpty())
        text += QStringLiteral(" Action items: ") + summary.actionItems.join(QStringLiteral("; "));
    QStringList explained;
    for (const Hint &hint : meeting.hints)
        if (hint.source)
            explained.append(hint.term);
    if (!explained.isEmpty())
        text += QStringLiteral(" Terms explained: ") + explained.join(QStringLiteral(", "));
    return text;
}

void MeetingLearning::learn(const MeetingRecord &meeting) {
    if (m_s.memory && m_s.setMemory) {
        LearnedMemory memory = m_s.memory();
        memory.learn(meeting); // a meeting learned before leaves it as it was
        m_s.setMemory(std::move(memory)); // saved whether or not anything changed
    }
    const std::optional<MirnBridge> bridge = m_s.mirn ? m_s.mirn() : std::nullopt;
    // These gates hold back the external recap alone; the learned memory above is already updated
    // by now. An unset callback counts as off, and a meeting with no personal mark counts as not
    // personal.
    if (!bridge || !(m_s.useMirn && m_s.useMirn()) || !(m_s.saveRecapsToMirn && m_s.saveRecapsToMirn()) ||
        meeting.personal.value_or(false) || !meeting.summary)
        return;
    auto task = sendRecap(*bridge, recapText(meeting), meeting.displayTitle());
    Q_UNUSED(task);
}

QCoro::Task<void> MeetingLearning::sendRecap(MirnBridge bridge, QString text, QString title) {
    // The object may be deleted during either await, so what follows uses the shared log, the
    // by-value parameters and this guarded pointer, not members.
    QPointer<MeetingLearning> self(this);
    const std::shared_ptr<EventLog> log = m_s.log;
    auto ensuring = bridge.ensureWorkspace();
    co_await std::move(ensuring);
    auto remembering = bridge.remember(text, anchor);
    const bool saved = co_await std::move(remembering);
    if (log)
        log->write(saved ? QStringLiteral("saved recap to mirn: ") + title
                         : QStringLiteral("error: couldn't save recap to mirn"));
    if (self)
        Q_EMIT self->recapSaved(saved);
}

} // namespace doduvadiv
