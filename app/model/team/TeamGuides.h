#pragma once

#include "model/workspace/Workspace.h"
#include "model/kit/KeyedRows.h"
#include "model/kit/LastReply.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/Notifier.h"
#include "learning/GuideDraft.h"
#include "learning/OnboardingGuide.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace doduvadiv {

class AccountSession;
class AppSettings;
class PeopleNotes;
class ProviderSettings;
class Runners;
class TeamGlossary;
class TeamState;

// Onboarding guides of the active team: drafting one in the background with
// the language model from what the team shared (one draft per team, kept in
// "guide-drafts.json"), the team's published guides, announcing guides new
// to the user, publishing, the public link and deleting. Main thread.
class TeamGuides : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const AccountSession *account;
        const TeamState *teams;
        const TeamGlossary *glossary;
        const PeopleNotes *people; // the org chart // notifyPrefs // the workspace's, for "guide-drafts.json"
    };

    struct GuideError {
        QString message;
        bool operator==(const GuideError &) const = default;
    };
    template <typename T> using Result = std::variant<T, GuideError>;
    struct Written {
        QString title;
        QString body;
    };

    static inline const QString knownKey = QStringLiteral("teamGuidesKnown");
    static constexpr qsizetype materialRecaps = 12;

    explicit TeamGuides(Neighbours neighbours, QObject *parent = nullptr);

    // Drafting.
    const QSet<QString> &writingGuides() const { return m_writing; }
    const QMap<QString, GuideDraft> &guideDrafts() const { return m_drafts; }
    const std::optional<QString> &guideProblem() const { return m_problem; }
    bool reviewGuideDraft() const { return m_review; }
    void setReviewGuideDraft(bool review);

    QCoro::Task<OnboardingGuide::Material> guideMaterial(QString focus);
    // `team` names the guide when the reply has no heading.
    QCoro::Task<Result<Written>> draftGuide(QString focus, bool searchSources, QString team);
    void startGuide(const QString &focus, bool searchSources);
    void discardGuideDraft();
    // True when the draft review opens (the team is the active one).
    bool openGuideDraftFromNotification(const QString &team);

    // Publishing.
    const std::vector<TeamTools::Guide> &teamGuides() const { return m_guides; }
    KeyedRows<TeamTools::Guide> *guideRows() const { return m_rows; }
    const std::optional<QString> &openGuide() const { return m_openGuide; }
    void setOpenGuide(std::optional<QString> id);

    QCoro::Task<void> loadGuides();
    QCoro::Task<Result<TeamTools::Guide>> saveGuide(std::optional<QString> id, QString title, QString body);
    QCoro::Task<Result<std::optional<QString>>> setGuideLink(TeamTools::Guide guide, bool on, int days);
    QCoro::Task<std::optional<QString>> deleteGuide(TeamTools::Guide guide);

    static QString joinTeamFirst();

Q_SIGNALS:
    void writingGuidesChanged();
    void guideDraftsChanged();
    void guideProblemChanged();
    void reviewGuideDraftChanged();
    void teamGuidesChanged();
    void openGuideChanged();

public:
    // What the loads set; the demo sets them straight.
    void setGuides(std::vector<TeamTools::Guide> guides);
    // The team's guide shows as being written (the demo's writing scene).
    void showWriting(const QString &team);

private:
    GuideDraftStore store() const;
    void setProblem(std::optional<QString> problem);
    QCoro::Task<void> write(QString team, QString teamName, QString focus, bool searchSources);

    Neighbours m_n;
    QSet<QString> m_writing;
    QMap<QString, GuideDraft> m_drafts;
    std::optional<QString> m_problem;
    bool m_review = false;
    std::vector<TeamTools::Guide> m_guides;
    std::optional<QString> m_openGuide;
    KeyedRows<TeamTools::Guide> *m_rows;
    quint64 m_loads = 0;
    quint64 m_applied = 0; // the newest load whose list is shown
    // The reply the shown list came from, while nothing else changed the list since.
    LastReply m_reply;
};

} // namespace doduvadiv
