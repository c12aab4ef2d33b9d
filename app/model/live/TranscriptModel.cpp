/*
 * Presents the current meeting's transcript as list rows, read from the meeting on demand, with no
 * rows when there is no meeting.
 */
#include "model/live/TranscriptModel.h"

namespace doduvadiv {

TranscriptModel::TranscriptModel(LiveMeeting *meeting) : LiveMeetingRows(meeting, LiveMeeting::Rows::Lines) { load(); }

int TranscriptModel::size() const {
    const std::optional<MeetingRecord> &current = meeting()->current();
    return current ? int(current->transcript.size()) : 0;
}

// The row must be below size(), since line() reads the meeting and index unchecked.
QVariant TranscriptModel::rowData(int row, int role) const {
    const MeetingRecord::Line &l = line(row);
    switch (role) {
    case Qt::DisplayRole: return l.text;
    case TimeRole: return l.time;
    // A line with no speaker gives an invalid QVariant.
    case SpeakerRole: return l.speaker ? QVariant(*l.speaker) : QVariant();
    default: return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const {
    QHash<int, QByteArray> names = LiveListModel::roleNames();
    names.insert(TimeRole, "time");
    names.insert(SpeakerRole, "speaker");
    return names;
}

} // namespace doduvadiv
