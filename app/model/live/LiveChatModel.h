#pragma once

#include "model/live/LiveMeetingRows.h"

namespace doduvadiv {

// The live chat of the meeting under way: the user's questions and the
// streamed answers, oldest first. Main thread.
class LiveChatModel : public LiveMeetingRows {
    Q_OBJECT
public:
    enum Role { FromUserRole = FirstSubclassRole };

    explicit LiveChatModel(LiveMeeting *meeting);
    // The line of a row the model holds.
    const ChatLine &line(int row) const { return meeting()->liveChat()[size_t(row)]; }
    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(int row, int role) const override;
    int size() const override { return int(meeting()->liveChat().size()); }
    QString idOf(int row) const override { return line(row).id; }
};

} // namespace doduvadiv
