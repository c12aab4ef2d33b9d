#pragma once

#include "model/live/LiveMeetingRows.h"

namespace doduvadiv {

// The suggested answers a panel shows, newest first: the meeting under way's,
// else the last ended meeting's. Main thread.
class AnswerListModel : public LiveMeetingRows {
    Q_OBJECT
public:
    enum Role { ForYouRole = FirstSubclassRole };

    explicit AnswerListModel(LiveMeeting *meeting);
    // The answer of a row the model holds.
    const SuggestedAnswer &answer(int row) const { return meeting()->panelAnswers()[size_t(row)]; }
    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(int row, int role) const override;
    int size() const override { return int(meeting()->panelAnswers().size()); }
    QString idOf(int row) const override { return answer(row).id; }
};

} // namespace doduvadiv
