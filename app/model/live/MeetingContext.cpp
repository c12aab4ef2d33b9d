#include "model/live/MeetingContext.h"

#include "model/AppModel.h"

#include <QPointer>
#include <QTimer>

namespace doduvadiv {

MeetingContext::MeetingContext(AppModel *model) : QObject(model), m_model(model) {}

HintEngine::ContextLookup MeetingContext::cardContextLookup(const std::optional<QString> &told) const {
    return m_model->memoryNotes()->cardContextLookup(told);
}

std::optional<QString> MeetingContext::toldForCards() const { return m_model->briefingContext()->toldForCards(); }

void MeetingContext::setMeetingPersonal(bool personal, const QString &reason) {
    if (!m_meeting.current || !m_meeting.current())
        return;
    m_meeting.editCurrent([personal](MeetingRecord &m) { m.personal = personal; });
    m_meeting.setPersonalReason(personal ? reason : QString());
    QString line = QStringLiteral("meeting is ") + (personal ? QStringLiteral("personal") : QStringLiteral("work"));
    if (!reason.isEmpty())
        line += QStringLiteral(" (") + reason + QStringLiteral(")");
    m_model->log().write(line);

    const std::optional<QString> told = toldForCards();
    const HintEngine::ContextLookup lookup = cardContextLookup(told);
    HintEngine::ContextLookup ownContext;
    if (told) {
        const QString text = *told;
        ownContext = [text](QString, CancelToken) -> QCoro::Task<QString> { co_return text; };
        m_model->log().write(QStringLiteral("answer cards use what you told Ask about this meeting (%1 chars)")
                                 .arg(told->size()));
    }
    const bool lookups = m_model->workspaceLookupsPossible();
    const bool answerMode = m_model->settings()->answerMode();
    // The engine is told on the next turn, like a hop to its own executor.
    QPointer<MeetingContext> self(this);
    QTimer::singleShot(0, this, [self, personal, lookups, answerMode, lookup, ownContext] {
        if (!self || !self->m_meeting.engine)
            return;
        if (HintEngine *engine = self->m_meeting.engine())
            engine->setPersonal(personal, lookups, answerMode, lookup, ownContext);
    });

    if (personal) {
        m_meeting.setPack(ContextPack::empty());
        return;
    }
    const QString title = m_meeting.current()->title;
    loadContextPack(title.isEmpty() ? std::nullopt : std::optional<QString>(title), cacheMaxAge);
}

void MeetingContext::loadContextPack(const std::optional<QString> &meetingHint, double maxAge) {
    const QDateTime now = m_model->now();
    if (!m_model->memory().terms.isEmpty() || m_model->hasTeamTerms())
        m_meeting.useContextPack(ContextPack(QString(), {}, QString(), {}, now));

    if (m_model->mirn() && m_model->settings()->useMirn() && m_meeting.startMirnContext)
        m_meeting.startMirnContext(*m_model->mirn(), m_model->data()->profile());

    if (m_prepared && meetingHint && m_prepared->title == *meetingHint &&
        m_prepared->builtAt.secsTo(now) < preparedFreshFor) {
        m_meeting.useContextPack(m_prepared->pack);
        m_model->log().write(QStringLiteral("using context prepared before the meeting (%1 terms)")
                                 .arg(m_prepared->pack.glossary.size()));
        return;
    }
    if (!m_model->workspaceLookupsPossible())
        return;
    ContextPackBuilder builder{m_model->runner(Purpose::Hints), m_model->file(QStringLiteral("context-pack.json")),
                               maxAge};
    if (const std::optional<ContextPack> cached = builder.cached()) {
        m_meeting.useContextPack(*cached);
        return;
    }
    m_meeting.setStatus(gatheringStatus);
    m_meeting.startPackBuilder(std::move(builder), meetingHint);
}

} // namespace doduvadiv
