#pragma once

#include "model/meetings/MeetingList.h"
#include "model/meetings/MeetingRules.h"

#include <QAbstractListModel>
#include <QPointer>

namespace doduvadiv {

// The rows of one list tab of the meeting detail over the shown meeting:
// hints (group headings and hints), suggested answers, or the transcript's
// lines that hold the search. A replaced meeting whose rows stay the same
// rows shows as those rows' dataChanged (a hint's research), anything else
// as a reset. Main thread.
class MeetingRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Mode { Hints, Answers, Transcript };
    enum Kind { Heading, HintRow, AnswerRow, LineRow };
    enum Role { IdRole = Qt::UserRole + 1, KindRole };

    MeetingRowsModel(MeetingList *list, QString meetingID, Mode mode, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The shown meeting (null once it is gone).
    const MeetingRecord *meeting() const;
    Kind kind(int row) const { return m_rows[size_t(row)].kind; }
    const MeetingRules::HintGroup &group(int row) const { return m_groups[size_t(m_rows[size_t(row)].group)]; }
    const Hint &hint(int row) const;
    const SuggestedAnswer &answer(int row) const;
    const MeetingRecord::Line &line(int row) const;
    int lineIndex(int row) const { return m_rows[size_t(row)].index; }

    void setSearch(const QString &search);
    const QString &search() const { return m_search; }
    // Rows whose hint is one of these ids changed outside the record (research, known).
    void hintsChanged(const QSet<QString> &ids);
    void allChanged();

private:
    struct Row {
        Kind kind;
        int group = -1;
        int index = -1; // in the group, the answers or the transcript
        QString id;
    };
    std::vector<Row> build() const;
    void reload();
    void replaced(int listRow);

    QPointer<MeetingList> m_list;
    QString m_id;
    Mode m_mode;
    QString m_search;
    std::vector<MeetingRules::HintGroup> m_groups;
    std::vector<Row> m_rows;
};

} // namespace doduvadiv
