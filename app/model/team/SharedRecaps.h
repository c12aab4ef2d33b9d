#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "team/MemberRules.h"
#include "team/Shares.h"
#include "team/ShareLinkStore.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AccountSession;
class MeetingList;
class WorkspaceData;

// The user's own shared recaps: which meetings are shared, where and how
// (from the server), and the public link of each ("share-links.json", the
// only place link addresses survive a restart). Sharing sends one recap of
// the meeting, never its answers, coaching, chat, tasks or space. Keys are
// upper-case meeting identifiers. Main thread.
class SharedRecaps : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const AccountSession *account; // the profile's name            // the workspace's, for "share-links.json"
    };

    explicit SharedRecaps(Neighbours neighbours, QObject *parent = nullptr);

    const QMap<QString, Shares::Mine> &myShares() const { return m_myShares; }
    const QMap<QString, QString> &shareLinks() const { return m_links; }
    std::optional<Shares::Mine> share(const QString &meetingID) const;
    std::optional<QString> shareLink(const QString &meetingID) const;

    QCoro::Task<void> loadShares();
    // None on success (or for a meeting that is not there), else the text to show.
    QCoro::Task<std::optional<QString>> shareRecap(QString meetingID, std::optional<QString> workspace,
                                                   bool withTranscript, Shares::LinkMode link, int linkDays);
    // After a recap was (re)written: the same share again, link kept, when
    // signed in and the meeting is shared. Runs no member rules: each rewrite
    // would post again.
    void reshareIfShared(const QString &meetingID);

    // The name the user's own lines and the rules' "by" carry.
    QString yourName() const;

Q_SIGNALS:
    void mySharesChanged();
    void shareLinksChanged();
    // A team share's reply named member rules for this computer.
    void memberRulesWanted(const std::vector<TeamTools::Rule> &rules, const QString &workspace,
                           const MemberRules::Event &event);

private:
    QCoro::Task<std::optional<QString>> save(QString meetingID, std::optional<QString> workspace, bool withTranscript,
                                             Shares::LinkMode link, int linkDays, bool runRules);

    Neighbours m_n;
    ShareLinkStore m_store;
    QMap<QString, Shares::Mine> m_myShares;
    QMap<QString, QString> m_links;
    quint64 m_loads = 0;
    // Loads whose reply has not come yet, and what the shares saved meanwhile
    // made of their meetings (none: no longer shared). A reply was read
    // before those saves: they are laid over it, not lost under it.
    int m_loading = 0;
    QMap<QString, std::optional<Shares::Mine>> m_savedWhileLoading;
};

} // namespace doduvadiv
