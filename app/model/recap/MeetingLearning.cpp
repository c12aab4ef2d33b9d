/*
 * Puts what a recapped meeting taught into the learned memory and, if the settings allow it, sends
 * a one-line recap to the external tool. learn() does the first part at once and builds the line
 * with recapText(); sendRecap() then awaits the tool and reports through recapSaved(), which stays
 * silent when nothing was sent.
 */
#include "model/recap/MeetingLearning.h"

#include "model/settings/AppSettings.h"
#include "model/memory/WorkspaceMemory.h"

#include "base/DateStyle.h"

#include <QPointer>

namespace doduvadiv {

MeetingLearning::MeetingLearning(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

// Empty parts are left out with their labels. Title "Sync", summary "Agreed." and key points a and
// b give the date, then: meeting "Sync": Agreed. Key points: a; b
QString MeetingLearning::recapText(const MeetingRecord &meeting) {
    const MeetingSummary summary = meeting.summary.value_or(MeetingSummary());
    QString text = DateStyle::abbreviated(meeting.startedAt) + QStringLiteral(" meeting \"") + meeting.displayTitle() +
                   QStringLiteral("\": ") + summary.summary;
    if (!summary.keyPoints.isEmpty())
        text += QStringLiteral(" Key points: ") + summary.keyPoints.join(QStringLiteral("; "));
    if (!summary.actionItems.isEmpty())
        text += QStringLiteral(" Action items: ") + summary.actionItems.join(QStringLiteral("; "));
    QStringList explained;
    // Hints without a source are skipped.
    for (const Hint &hint : meeting.hints)
        if (hint.source)
            explained.append(hint.term);
    if (!explained.isEmpty())
        text += QStringLiteral(" Terms explained: ") + explained.join(QStringLiteral(", "));
    return text;
}

void MeetingLearning::learn(const MeetingRecord &meeting) {
    LearnedMemory memory = m_n.workspace.memory->learned();
    memory.learn(meeting); // a meeting learned before leaves it as it was
    m_n.workspace.memory->keep(std::move(memory)); // saved whether or not anything changed
    const std::optional<MirnBridge> &bridge = m_n.workspace.memory->mirn();
    // A meeting whose personal flag was never set counts as not personal. These conditions hold
    // back the external tool alone; the learned memory has been updated by now.
    if (!bridge || !m_n.workspace.settings->useMirn() || !m_n.workspace.settings->saveRecapsToMirn() || meeting.personal.value_or(false) ||
        !meeting.summary)
        return;
    auto task = sendRecap(*bridge, recapText(meeting), meeting.displayTitle());
    Q_UNUSED(task);
}

QCoro::Task<void> MeetingLearning::sendRecap(MirnBridge bridge, QString text, QString title) {
    // The log is held on its own, so the outcome is still written if this object goes during the
    // awaits; just the signal needs self.
    QPointer<MeetingLearning> self(this);
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    auto ensuring = bridge.ensureWorkspace();
    co_await std::move(ensuring);
    auto remembering = bridge.remember(text, anchor);
    const bool saved = co_await std::move(remembering);
    log->write(saved ? QStringLiteral("saved recap to mirn: ") + title
                     : QStringLiteral("error: couldn't save recap to mirn"));
    if (self)
        Q_EMIT self->recapSaved(saved);
}

} // namespace doduvadiv
