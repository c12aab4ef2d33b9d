#pragma once

#include "model/meetings/MeetingListModel.h"
#include "model/meetings/MeetingRules.h"

#include <QHash>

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
    // The meeting's transcript word count, kept with its folded texts.
    qint64 wordCount(const MeetingRecord &meeting) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool inSpace(const MeetingRecord &meeting) const { return !m_space || meeting.spaceID == m_space; }

    struct Folded;
    Folded &folded(const MeetingRecord &meeting) const;

    MeetingListModel *m_source;
    std::optional<QString> m_space;
    QString m_search;
    QString m_loweredSearch;
    // Each meeting's folded texts and word count, kept until the list changes that meeting.
    struct Folded {
        quint64 revision = 0;
        MeetingRules::SearchKey key;
        qint64 words = -1; // -1: not counted yet
    };
    mutable QHash<QString, Folded> m_folded;
};

} // namespace doduvadiv
