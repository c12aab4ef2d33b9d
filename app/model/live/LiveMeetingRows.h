#pragma once

#include "model/kit/LiveListModel.h"
#include "model/live/LiveMeeting.h"

#include <QPointer>

namespace doduvadiv {

// One list of the live meeting as a list model: the meeting's row signals
// for that list reach the model's handlers. Main thread.
class LiveMeetingRows : public LiveListModel {
    Q_OBJECT
  protected:
    LiveMeetingRows(LiveMeeting *meeting, LiveMeeting::Rows list);
    LiveMeeting *meeting() const { return m_meeting; }

  private:
    QPointer<LiveMeeting> m_meeting;
};

} // namespace doduvadiv
