#include "model/live/MeetingContext.h"
#include "model/team/TeamTerms.h"

#include "model/settings/AppSettings.h"
#include "model/ask/BriefingContext.h"
#include "model/memory/MemoryNotes.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/sources/SourcesAndServers.h"

#include <QPointer>
#include <QTimer>

namespace doduvadiv {

MeetingContext::MeetingContext(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

HintEngine::ContextLookup MeetingContext::cardContextLookup(const std::optional<QString> &told) const {
    return m_n.notes->cardContextLookup(told);
}

bool MeetingContext::workspaceLookupsPossible() const {
    return workspaceLookupsPossible(*m_n.workspace.providers, *m_n.workspace.servers, *m_n.workspace.runners);
}

bool MeetingContext::workspaceLookupsPossible(const ProviderSettings &providers, const SourcesAndServers &servers,
                                              const Runners &runners) {
    const std::optional<AIProvider> provider = providers.provider();
    if (!provider || !provider->usesAPI())
        return true;
    return !servers.usableServers().isEmpty() || runners.connectorBridge().has_value();
}

std::optional<QString> MeetingContext::toldForCards() const { return m_n.briefing->toldForCards(); }

void MeetingContext::setMeetingPersonal(bool personal, const QString &reason) {
    if (!m_n.meeting->current())
        return;
    m_n.meeting->editCurrent([personal](MeetingRecord &m) { m.personal = personal; });
    m_n.meeting->setPersonalReason(personal ? reason : QString());
    QString line = QStringLiteral("meeting is ") + (personal ? QStringLiteral("personal") : QStringLiteral("work"));
    if (!reason.isEmpty())
        line += QStringLiteral(" (") + reason + QStringLiteral(")");
    m_n.workspace.log->write(line);

    const std::optional<QString> told = toldForCards();
    const HintEngine::ContextLookup lookup = cardContextLookup(told);
    HintEngine::ContextLookup ownContext;
    if (told) {
        const QString text = *told;
        ownContext = [text](QString, CancelToken) -> QCoro::Task<QString> { co_return text; };
        m_n.workspace.log->write(
            QStringLiteral("answer cards use what you told Ask about this meeting (%1 chars)").arg(told->size()));
    }
    const bool lookups = workspaceLookupsPossible();
    const bool answerMode = m_n.workspace.settings->answerMode();
    // The engine is told on the next turn, like a hop to its own executor.
    QPointer<MeetingContext> self(this);
    QTimer::singleShot(0, this, [self, personal, lookups, answerMode, lookup, ownContext] {
        if (!self)
            return;
        if (HintEngine *engine = self->m_n.meeting->engine())
            engine->setPersonal(personal, lookups, answerMode, lookup, ownContext);
    });

    if (personal) {
        m_n.meeting->setPack(ContextPack::empty());
        return;
    }
    const QString title = m_n.meeting->current()->title;
    loadContextPack(title.isEmpty() ? std::nullopt : std::optional<QString>(title), cacheMaxAge);
}

void MeetingContext::loadContextPack(const std::optional<QString> &meetingHint, double maxAge) {
    const QDateTime now = m_n.workspace.clock->now();
    if (!m_n.workspace.memory->learned().terms.isEmpty() || !m_n.teamTerms->teamTerms().empty())
        m_n.meeting->useContextPack(ContextPack(QString(), {}, QString(), {}, now));

    if (m_n.workspace.memory->mirn() && m_n.workspace.settings->useMirn())
        m_n.meeting->startMirnContext(*m_n.workspace.memory->mirn(), m_n.workspace.data->profile());

    if (m_prepared && meetingHint && m_prepared->title == *meetingHint &&
        m_prepared->builtAt.secsTo(now) < preparedFreshFor) {
        m_n.meeting->useContextPack(m_prepared->pack);
        m_n.workspace.log->write(QStringLiteral("using context prepared before the meeting (%1 terms)")
                           .arg(m_prepared->pack.glossary.size()));
        return;
    }
    if (!workspaceLookupsPossible())
        return;
    ContextPackBuilder builder{m_n.workspace.runners->runner(Purpose::Hints), m_n.packFile, maxAge};
    if (const std::optional<ContextPack> cached = builder.cached()) {
        m_n.meeting->useContextPack(*cached);
        return;
    }
    m_n.meeting->setStatus(gatheringStatus);
    m_n.meeting->startPackBuilder(std::move(builder), meetingHint);
}

} // namespace doduvadiv
