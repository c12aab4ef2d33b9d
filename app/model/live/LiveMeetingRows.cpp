#include "model/live/LiveMeetingRows.h"

namespace doduvadiv {

LiveMeetingRows::LiveMeetingRows(LiveMeeting *meeting, LiveMeeting::Rows list)
    : LiveListModel(meeting), m_meeting(meeting) {
    connect(meeting, &LiveMeeting::rowInserted, this, [this, list](LiveMeeting::Rows of, int row) {
        if (of == list)
            inserted(row);
    });
    connect(meeting, &LiveMeeting::rowChanged, this, [this, list](LiveMeeting::Rows of, const QString &id) {
        if (of == list)
            changed(id);
    });
    connect(meeting, &LiveMeeting::rowRemoved, this, [this, list](LiveMeeting::Rows of, const QString &id) {
        if (of == list)
            removed(id);
    });
    connect(meeting, &LiveMeeting::rowsReset, this, [this, list](LiveMeeting::Rows of) {
        if (of == list)
            reset();
    });
}

} // namespace doduvadiv
