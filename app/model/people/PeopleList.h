#pragma once

#include "model/kit/KeyedRows.h"
#include "model/people/PeopleRules.h"

#include "memory/Person.h"

#include <QHash>
#include <QObject>
#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

namespace doduvadiv {

class MeetingList;
class PeopleNotes;
class WorkspaceData;
class WorkspaceItems;
class WorkspaceMemory;

// The people of one space (without one: everyone met, then the org chart's
// members not met yet), as the people screen lists them: most recently met
// first. Built once per revision of the meetings, the tasks, the profile, the
// chart and the space; every space shares the people notes' own cached list.
// Main thread.
class PeopleList : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        const MeetingList *meetings;
        const WorkspaceData *data; // the tasks and the profile
        const WorkspaceItems *items;
        const PeopleNotes *people;
    };

    explicit PeopleList(Neighbours neighbours, std::optional<QString> space = std::nullopt, QObject *parent = nullptr);

    const std::optional<QString> &space() const { return m_space; }
    void setSpace(std::optional<QString> space);
    const std::vector<Person> &everyone() const { return m_rows->rows(); }
    KeyedRows<Person> *rows() const { return m_rows; }
    // everyone()'s names and e-mails as the search compares them, row by row.
    const std::vector<PeopleRules::FoldedPerson> &folded() const { return m_folded; }

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();

    Neighbours m_n;
    std::optional<QString> m_space;
    KeyedRows<Person> *m_rows;
    std::vector<PeopleRules::FoldedPerson> m_folded;
};

// The people the search keeps: by name, e-mail or the note's about text.
class PeopleFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    PeopleFilterModel(PeopleList *people, const WorkspaceMemory *memory, QObject *parent = nullptr);

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    const Person &person(int row) const;
    std::vector<Person> shown() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void readNotes();

    PeopleList *m_people;
    const WorkspaceMemory *m_memory;
    QString m_search;
    QString m_foldedSearch;
    QHash<QString, QString> m_about; // folded, by person id
};

} // namespace doduvadiv
