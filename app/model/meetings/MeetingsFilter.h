#pragma once

#include "model/meetings/MeetingListModel.h"
#include "model/meetings/MeetingRules.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPointer>

#include <QSortFilterProxyModel>
#include <atomic>
#include <memory>
#include <optional>

namespace doduvadiv {

// The meetings grid's rows: the meetings of the selected space (all without
// one), narrowed by the search, in the list's order. A search is matched on
// the thread pool over the list as it was when it was typed; the rows change
// when that result is in (searchApplied), and a match a later keystroke
// overtook stops and is dropped. A meeting that changes under a search keeps
// its earlier version's verdict until the pool has judged the new one (a
// pass that rewrites hundreds of meetings folds none on the main thread).
// Main thread.
class MeetingsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MeetingsFilter(MeetingListModel *source, QObject *parent = nullptr);

    void setSpace(const std::optional<QString> &space);
    void setSearch(const QString &search);
    // The search last asked for; the rows show `appliedSearch` until its result is in.
    const QString &search() const { return m_search; }
    const QString &appliedSearch() const { return m_applied; }
    bool searching() const { return m_search != m_applied; }
    // While a search's result changes the rows (row signals by the block, searchApplied after).
    bool applying() const { return m_applying; }
    const MeetingRecord &meeting(int row) const;
    // The row's record stamp: new for every version of the meeting.
    quint64 stamp(int row) const;
    // How many meetings the space holds, whatever the search.
    int inSpaceCount() const;
    // The row's transcript word count, kept with its folded texts.
    qint64 wordCount(int row) const;

    // Each meeting's folded texts and word count, kept by record stamp.
    struct Folded {
        MeetingRules::SearchKey key;
        qint64 words = -1; // -1: not counted yet
    };
    using Folds = QHash<quint64, Folded>;
    // What the pool found for one search: by record stamp, whether it holds
    // the search, and the same by meeting for a later version's stand-in;
    // and the meetings it folded on the way.
    struct Matched {
        quint64 number = 0;
        QString search, lowered;
        QHash<quint64, bool> holds;
        QHash<QString, bool> byID;
        Folds folded;
        // The search shown, judged again: no meeting's verdict differs from
        // the one its row shows (the rows stand as they are).
        bool sameRows = false;
    };

Q_SIGNALS:
    // The rows now show the search last asked for.
    void searchApplied();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool inSpace(const MeetingRecord &meeting) const { return !m_space || meeting.spaceID == m_space; }
    const Folded &folded(int sourceRow) const;
    // Folds the list as it is now on the thread pool, so the first keystroke only compares.
    void foldAhead();
    // Takes what the pool folded, if it is done.
    void takeFolded();
    void keep(const Folds &folds);
    // Matches the search last asked for on the pool, unless a match is running.
    void matchOnPool();
    void takeMatched();
    void apply(const QString &search, QString lowered, QHash<quint64, bool> holds, QHash<QString, bool> byID,
               bool sameRows = false);
    // A version the pool has not judged is shown by its earlier verdict until
    // the pool has folded and matched it.
    void judgeAgain() const;
    void matchAgain();
    // Folds the versions the list gained, at the next turn.
    void foldSoon() const;
    // Lets go of versions no longer in the list.
    void trim();

    MeetingListModel *m_source;
    std::optional<QString> m_space;
    QString m_search;
    quint64 m_searchNumber = 0;
    // The search last asked for, read by the match on the pool: one typed over stops early.
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    // The search the rows show, and by record stamp whether each meeting
    // holds it (a version the pool did not see is judged when asked).
    QString m_applied;
    QString m_loweredApplied;
    mutable QHash<quint64, bool> m_holds;
    QHash<QString, bool> m_holdsByID;
    mutable Folds m_folded;
    // Word counts of versions not folded yet, counted when a card asked.
    mutable QHash<quint64, qint64> m_words;
    mutable bool m_judgeAgain = false;
    mutable bool m_foldPending = false;
    bool m_foldAgain = false;
    QPointer<QFutureWatcher<Folds>> m_ahead;
    QPointer<QFutureWatcher<Matched>> m_matching;
    bool m_applying = false;
};

} // namespace doduvadiv
