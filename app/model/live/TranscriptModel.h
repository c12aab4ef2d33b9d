#pragma once

#include "model/live/LiveMeetingRows.h"

namespace doduvadiv {

// The transcript lines of the meeting under way, in time order (the user's
// own lines are put in their place among the call's). Main thread.
class TranscriptModel : public LiveMeetingRows {
    Q_OBJECT
public:
    enum Role { TimeRole = FirstSubclassRole, SpeakerRole };

    explicit TranscriptModel(LiveMeeting *meeting);
    // The line of a row the model holds.
    const MeetingRecord::Line &line(int row) const { return meeting()->current()->transcript[size_t(row)]; }
    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(int row, int role) const override;
    int size() const override;
    QString idOf(int) const override { return QString(); }
};

} // namespace doduvadiv
