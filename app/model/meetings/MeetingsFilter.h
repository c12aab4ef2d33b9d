#pragma once

#include "model/meetings/MeetingListModel.h"
#include "model/meetings/MeetingRules.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPointer>

#include <QSortFilterProxyModel>
#include <optional>

namespace doduvadiv {

// The meetings grid's rows: the meetings of the selected space (all without
// one), narrowed by the search, in the list's order. Main thread.
class MeetingsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MeetingsFilter(MeetingListModel *source, QObject *parent = nullptr);

    void setSpace(const std::optional<QString> &space);
    void setSearch(const QString &search);
    const QString &search() const { return m_search; }
    const MeetingRecord &meeting(int row) const;
    // How many meetings the space holds, whatever the search.
    int inSpaceCount() const;
    // The row's transcript word count, kept with its folded texts.
    qint64 wordCount(int row) const;

    // Each meeting's folded texts and word count, kept by record stamp.
    struct Folded {
        MeetingRules::SearchKey key;
        qint64 words = -1; // -1: not counted yet
        quint64 rejectedIn = 0; // the search that left it out last (0: none)
    };

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool inSpace(const MeetingRecord &meeting) const { return !m_space || meeting.spaceID == m_space; }
    Folded &folded(int sourceRow) const;
    // Folds the list as it is now on the thread pool, so the first keystroke only compares.
    void foldAhead();
    // Takes what the pool folded, if it is done.
    void takeFolded();
    // Lets go of versions no longer in the list.
    void trim();

    MeetingListModel *m_source;
    std::optional<QString> m_space;
    QString m_search;
    QString m_loweredSearch;
    quint64 m_searchNumber = 0;
    // Meetings left out by this search or a later one stay out: each since narrowed it.
    quint64 m_narrowedSince = 0;
    mutable QHash<quint64, Folded> m_folded;
    QPointer<QFutureWatcher<QHash<quint64, Folded>>> m_ahead;
};

} // namespace doduvadiv
