/*
 * Flattens one meeting into rows for a single mode: build() turns the record into small rows of
 * kind, group and index, and the accessors follow those numbers back to the hint, answer or line.
 * Hints are copied into m_groups, while answers and lines are read from the list's current record,
 * so a replaced record needs its rows checked or built again. Replacement resets the model unless
 * the hint rows keep their identity.
 */
#include "model/meetings/MeetingRowsModel.h"

namespace doduvadiv {

MeetingRowsModel::MeetingRowsModel(MeetingList *list, QString meetingID, Mode mode, QObject *parent)
    : QAbstractListModel(parent), m_list(list), m_id(std::move(meetingID)), m_mode(mode) {
    connect(list, &MeetingList::meetingReplaced, this, &MeetingRowsModel::replaced);
    connect(list, &MeetingList::meetingsReset, this, &MeetingRowsModel::reload);
    reload();
}

const MeetingRecord *MeetingRowsModel::meeting() const { return m_list ? m_list->find(m_id) : nullptr; }

int MeetingRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MeetingRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row &r = m_rows[size_t(index.row())];
    if (role == IdRole)
        return r.id;
    if (role == KindRole)
        return int(r.kind);
    return {};
}

// Only for hint rows: a heading carries index -1, which would land far outside the group's hints.
const Hint &MeetingRowsModel::hint(int row) const {
    const Row &r = m_rows[size_t(row)];
    return m_groups[size_t(r.group)].hints[size_t(r.index)];
}

// The row must be an answer row and the meeting must still be in the list; neither the pointer nor
// the optional is checked here.
const SuggestedAnswer &MeetingRowsModel::answer(int row) const {
    return (*meeting()->answers)[size_t(m_rows[size_t(row)].index)];
}

const MeetingRecord::Line &MeetingRowsModel::line(int row) const {
    return meeting()->transcript[size_t(m_rows[size_t(row)].index)];
}

std::vector<MeetingRowsModel::Row> MeetingRowsModel::build() const {
    std::vector<Row> rows;
    const MeetingRecord *m = meeting();
    if (!m)
        return rows;
    switch (m_mode) {
    case Mode::Hints:
        for (size_t g = 0; g < m_groups.size(); ++g) {
            rows.push_back({Heading, int(g), -1, QStringLiteral("group:") + Hint::label(m_groups[g].rating)});
            for (size_t i = 0; i < m_groups[g].hints.size(); ++i)
                rows.push_back({HintRow, int(g), int(i), m_groups[g].hints[i].id});
        }
        break;
    case Mode::Answers:
        if (m->answers)
            for (size_t i = 0; i < m->answers->size(); ++i)
                rows.push_back({AnswerRow, -1, int(i), (*m->answers)[i].id});
        break;
    case Mode::Transcript:
        // Rows are known by their place in the shown list.
        for (int i : MeetingRules::transcriptLines(m->transcript, m_search))
            rows.push_back({LineRow, -1, i, QString::number(rows.size())});
        break;
    }
    return rows;
}

void MeetingRowsModel::reload() {
    beginResetModel();
    const MeetingRecord *m = meeting();
    // The groups come before build(), which reads m_groups to lay out the hint rows.
    m_groups = m && m_mode == Mode::Hints ? MeetingRules::hintGroups(m->hints) : std::vector<MeetingRules::HintGroup>{};
    m_rows = build();
    endResetModel();
}

// The number is a row of the meeting list, not of this model, so it serves only to find out
// whether the shown meeting was the one replaced.
void MeetingRowsModel::replaced(int listRow) {
    if (!m_list || size_t(listRow) >= m_list->meetings().size() || m_list->meetings()[size_t(listRow)].id != m_id)
        return;
    if (m_mode != Mode::Hints) {
        reload();
        return;
    }
    const MeetingRecord &m = m_list->meetings()[size_t(listRow)];
    std::vector<MeetingRules::HintGroup> groups = MeetingRules::hintGroups(m.hints);
    // build() reads m_groups, so the new groups must be in place to make the new rows, while the
    // old hints are still needed for the comparison below.
    const auto before = m_groups;
    m_groups = std::move(groups);
    std::vector<Row> rows = build();
    const bool same = rows.size() == m_rows.size() &&
                      std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                 [](const Row &a, const Row &b) { return a.id == b.id && a.kind == b.kind; });
    if (!same) {
        // The current rows point into the old groups, so these go back before the reset is
        // announced; reload() then changes both together.
        m_groups = before;
        reload();
        return;
    }
    // Equal kinds and ids in the same order mean the same group and index for each row, so m_rows
    // fits both the old and the new groups.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows[i];
        if (r.kind == HintRow && !(before[size_t(r.group)].hints[size_t(r.index)] == m_groups[size_t(r.group)].hints[size_t(r.index)]))
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

void MeetingRowsModel::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    if (m_mode == Mode::Transcript)
        reload();
}

void MeetingRowsModel::hintsChanged(const QSet<QString> &ids) {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == HintRow && ids.contains(m_rows[i].id))
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
}

void MeetingRowsModel::allChanged() {
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

} // namespace doduvadiv
