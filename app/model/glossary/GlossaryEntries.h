#pragma once

#include "model/glossary/GlossaryRules.h"
#include "model/kit/KeyedRows.h"

#include "records/TermEntry.h"

#include <QObject>
#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

namespace doduvadiv {

class MeetingList;
class WorkspaceData;
class WorkspaceItems;

// The glossary of one space (every meeting without one): the terms of its
// meetings' hints folded by TermIndex, built once per revision of the
// meetings, the profile and the space, and handed to a list model keyed by
// term, so a term marked known or newly researched changes only its row.
// Main thread.
class GlossaryEntries : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        const MeetingList *meetings;
        const WorkspaceData *data; // the profile
        const WorkspaceItems *items;
    };

    explicit GlossaryEntries(Neighbours neighbours, std::optional<QString> space = std::nullopt,
                             QObject *parent = nullptr);

    const std::optional<QString> &space() const { return m_space; }
    void setSpace(std::optional<QString> space);
    // The whole glossary of the space, unfiltered.
    const std::vector<TermEntry> &all() const { return m_rows->rows(); }
    KeyedRows<TermEntry> *rows() const { return m_rows; }
    // all()'s terms and explanations as the search compares them, row by row.
    const GlossaryRules::FoldedEntries &folded() const { return m_folded; }
    // How many times the index was built (benchmarks, tests).
    int builds() const { return m_builds; }

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();

    Neighbours m_n;
    std::optional<QString> m_space;
    KeyedRows<TermEntry> *m_rows;
    GlossaryRules::FoldedEntries m_folded;
    quint64 m_profileRevision = 0;
    struct Key {
        quint64 meetings = 0;
        quint64 profile = 0;
        std::optional<QString> space;
        bool operator==(const Key &) const = default;
    };
    std::optional<Key> m_built;
    int m_builds = 0;
};

// The term list the page shows: the glossary through the filter and the search.
class GlossaryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit GlossaryFilterModel(GlossaryEntries *entries, QObject *parent = nullptr);

    GlossaryFilter filter() const { return m_filter; }
    void setFilter(GlossaryFilter filter);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    const TermEntry &entry(int row) const;
    // The shown terms, in order.
    std::vector<TermEntry> shown() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool holdsSearch(size_t sourceRow) const;

    GlossaryEntries *m_entries;
    GlossaryFilter m_filter = GlossaryFilter::Learn;
    QString m_search;
    GlossaryRules::FoldedSearch m_foldedSearch;
    // Per source row, whether it holds the search (-1: not looked at yet).
    // Typing on narrows the search: a row the last search dropped is dropped
    // again without a look. Forgotten whenever the rows change.
    mutable std::vector<qint8> m_holds;
};

} // namespace doduvadiv
