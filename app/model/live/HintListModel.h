#pragma once

#include "model/live/LiveMeetingRows.h"

namespace doduvadiv {

// The hints a panel shows, newest first: the meeting under way's, else the
// last ended meeting's. Main thread.
class HintListModel : public LiveMeetingRows {
    Q_OBJECT
public:
    // Whether the hint awaits its utterance's final text (bool).
    static constexpr int tentativeRole = FirstSubclassRole;

    explicit HintListModel(LiveMeeting *meeting);
    // The hint of a row the model holds.
    const Hint &hint(int row) const { return meeting()->panelHints()[size_t(row)]; }

protected:
    QVariant rowData(int row, int role) const override;
    int size() const override { return int(meeting()->panelHints().size()); }
    QString idOf(int row) const override { return hint(row).id; }
};

} // namespace doduvadiv
