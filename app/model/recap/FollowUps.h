#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "llm/LLMRunner.h"
#include "model/kit/Retiring.h"
#include "records/FollowUpDraft.h"
#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

namespace doduvadiv {

class LatestWrite;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;
class WorkspaceItems;

// The message the user sends after a meeting (an e-mail, or a Slack-style
// chat message), drafted from the recap and kept on the meeting record,
// and edited by hand on its card; and the glossary guide for new joiners,
// built from the terms the meetings explained. Main thread; the model call
// runs in the background.
class FollowUps : public QObject, public Retiring {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        WorkspaceItems *items;
    };

    static inline const QString styleKey = QStringLiteral("followUpStyle");
    static inline const QString guideRequest = QStringLiteral("Glossary guide for new joiners");

    explicit FollowUps(Neighbours neighbours, QObject *parent = nullptr);
    // Writes what was typed and not written yet.
    ~FollowUps() override;

    // Drafts in the given style, or the last one used; returns at once.
    void draftFollowUp(const QString &meetingID, std::optional<FollowUpDraft::Style> style = std::nullopt);
    // The list shows the text at once; the meeting's file gets it once the
    // typing pauses, written off the main thread (one write per pause).
    void editFollowUp(const QString &meetingID, const QString &text);
    // Returns once every edit so far is in its meeting's file (a quit, a reload).
    void waitForEdits();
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
    // Hands the edits of the last pause to their meetings' writes.
    void writeEdits();
    // Drops the meeting's edits not written yet and waits for one under way.
    void settleEdits(const QString &meetingID);

    Neighbours m_n;
    QSet<QString> m_drafting;
    // A copy of the list's store: edits are still written after the list is gone.
    MeetingStore m_store;
    QHash<QString, QString> m_editsDue; // meeting id → the text typed last
    QTimer m_editPause;
    std::map<QString, std::unique_ptr<LatestWrite>> m_editWrites;
};

} // namespace doduvadiv
