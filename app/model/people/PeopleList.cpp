/*
 * Keeps a list of people in step with its sources and filters it by a search text. A change in the
 * meetings, tasks, profile, chart or space rebuilds the folded names and then the rows, and the
 * two must match index by index because the filter looks up both with the same source row. The
 * filter model adds the folded about texts of the notes, which it reads again when the notes
 * change.
 */
#include "model/people/PeopleList.h"

#include "model/people/PeopleNotes.h"
#include "model/glossary/GlossaryRules.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/people/PeopleRules.h"
#include "model/workspace/WorkspaceItems.h"

#include "memory/PeopleIndex.h"

namespace doduvadiv {

PeopleList::PeopleList(Neighbours neighbours, std::optional<QString> space, QObject *parent)
    : QObject(parent), m_n(neighbours), m_space(std::move(space)),
      m_rows(new KeyedRows<Person>([](const Person &p) { return p.id; }, [](const Person &p) { return p.name; }, this)) {
    // Connected after the people notes' own invalidation of the same change.
    connect(m_n.meetings, &MeetingList::meetingsChanged, this, &PeopleList::rebuild);
    connect(m_n.data, &WorkspaceData::workItemsChanged, this, &PeopleList::rebuild);
    connect(m_n.data, &WorkspaceData::profileChanged, this, &PeopleList::rebuild);
    // The chart's members join the list of everyone; a space holds only people met in it.
    connect(m_n.people, &PeopleNotes::orgChartChanged, this, [this] {
        // With a space set, rebuild() does not read the chart, so there is nothing to refresh.
        if (!m_space)
            rebuild();
    });
    // Fills the rows before the constructor returns; nobody can be connected to rebuilt() yet.
    rebuild();
}

void PeopleList::setSpace(std::optional<QString> space) {
    if (space == m_space)
        return;
    m_space = std::move(space);
    rebuild();
}

void PeopleList::rebuild() {
    // A space narrows the meetings only: the work items and the profile passed in are those of the
    // whole workspace.
    const std::vector<Person> next =
        m_space ? PeopleIndex::build(m_n.items->meetings(m_space), m_n.data->workItems(), m_n.data->profile())
                : m_n.people->everyone();
    std::vector<PeopleRules::FoldedPerson> folded;
    folded.reserve(next.size());
    for (const Person &p : next)
        folded.push_back(PeopleRules::folded(p));
    // Folded before the rows change: rows arrive in their final places, and
    // the filter reads each as it comes.
    m_folded = std::move(folded);
    m_rows->update(next);
    // Sent after each rebuild, even when the rows came out the same.
    Q_EMIT rebuilt();
}

PeopleFilterModel::PeopleFilterModel(PeopleList *people, const WorkspaceMemory *memory, QObject *parent)
    : QSortFilterProxyModel(parent), m_people(people), m_memory(memory) {
    // Read before the source model is set, so the about texts are ready when the filter first
    // runs.
    readNotes();
    connect(memory, &WorkspaceMemory::personNotesChanged, this, [this] {
        readNotes();
        // The about text only matters to a search, so without one the new texts are stored and the
        // rows are left alone.
        if (!m_search.isEmpty())
            invalidateFilter();
    });
    setSourceModel(people->rows());
}

void PeopleFilterModel::readNotes() {
    m_about.clear();
    // The first note of a person is theirs.
    for (const PersonNote &n : m_memory->personNotes())
        if (!m_about.contains(n.id))
            m_about.insert(n.id, GlossaryRules::caseFolded(n.about));
}

void PeopleFilterModel::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    // Folded once per change here instead of once per row in filterAcceptsRow().
    m_foldedSearch = GlossaryRules::caseFolded(search);
    invalidateFilter();
}

// Takes a row of the filtered model, which must be below rowCount(), and maps it to the source
// row. If the search keeps only source row 7, row 0 gives the person at 7. The reference points
// into the list's rows, so don't hold it across a rebuild.
const Person &PeopleFilterModel::person(int row) const {
    return m_people->everyone()[size_t(mapToSource(index(row, 0)).row())];
}

// Copies the people in filtered order, so the result outlives a later rebuild.
std::vector<Person> PeopleFilterModel::shown() const {
    std::vector<Person> out;
    for (int r = 0; r < rowCount(); ++r)
        out.push_back(person(r));
    return out;
}

bool PeopleFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const Person &p = m_people->everyone()[size_t(sourceRow)];
    // A person without a note gets an empty about text here, and is then matched by name and
    // e-mail.
    return PeopleRules::matchesFolded(m_people->folded()[size_t(sourceRow)], m_about.value(p.id), m_foldedSearch);
}

} // namespace doduvadiv
