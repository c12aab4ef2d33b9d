#pragma once

#include "base/Clock.h"
#include "base/EventLog.h"
#include "llm/LLMRunner.h"
#include "records/ArchiveItem.h"
#include "records/FollowUpDraft.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/TermEntry.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// The message the user sends after a meeting (an e-mail, or a Slack-style
// chat message), drafted from the recap and kept on the meeting record,
// and edited by hand on its card; and the glossary guide for new joiners,
// built from the terms the meetings explained. Main thread; the model call
// runs in the background.
class FollowUps : public QObject {
    Q_OBJECT

public:
    using Prompt = std::function<QString(const MeetingRecord &, const std::vector<WorkItem> &, FollowUpDraft::Style,
                                         const UserProfile &)>;
    struct Services {
        std::shared_ptr<EventLog> log;
        std::shared_ptr<Clock> clock;
        std::function<bool()> isConfigured;
        std::function<const std::vector<MeetingRecord> &()> meetings;
        std::function<bool(const MeetingRecord &)> upsert;
        std::function<std::vector<WorkItem>()> workItems;
        std::function<UserProfile()> profile;
        std::function<LLMRunnerPtr()> summaryRunner;
        Prompt prompt;
        // The glossary guide: the meetings of a space (all when none), the
        // spaces, the guide's Markdown, and the archive.
        std::function<std::vector<MeetingRecord>(const std::optional<QString> &space)> meetingsIn;
        std::function<std::vector<Space>()> spaces;
        std::function<QString(const std::vector<TermEntry> &, const std::optional<QString> &team, const QDateTime &)>
            guideMarkdown;
        std::function<const std::vector<ArchiveItem> &()> archive;
        std::function<void(std::vector<ArchiveItem>)> setArchive; // saves "archive.json"
    };

    static inline const QString styleKey = QStringLiteral("followUpStyle");
    static inline const QString guideRequest = QStringLiteral("Glossary guide for new joiners");

    explicit FollowUps(Services services, QObject *parent = nullptr);

    // Drafts in the given style, or the last one used; returns at once.
    void draftFollowUp(const QString &meetingID, std::optional<FollowUpDraft::Style> style = std::nullopt);
    void editFollowUp(const QString &meetingID, const QString &text);
    const QSet<QString> &draftingFollowUp() const { return m_drafting; }

    // Files a guide to the terms of the space's meetings (all meetings
    // without one) in the archive; its id, for the archive to open.
    QString makeGlossaryGuide(const std::optional<QString> &space);

    // "slack" means Slack; anything else (or nothing) e-mail.
    static FollowUpDraft::Style lastStyle();

Q_SIGNALS:
    void draftingFollowUpChanged();
    void draftEnded(const QString &meetingID);
    // A guide was filed: the archive opens on it.
    void glossaryGuideMade(const QString &archiveID);

private:
    QCoro::Task<void> draft(LLMRunnerPtr runner, QString prompt, QString meetingID, FollowUpDraft::Style style);
    const MeetingRecord *find(const QString &id) const;

    Services m_s;
    QSet<QString> m_drafting;
};

} // namespace doduvadiv
