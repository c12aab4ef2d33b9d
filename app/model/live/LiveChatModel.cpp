/*
 * Gives each chat line's text to the view and says whether the user wrote it, under the role name
 * fromUser beside the id that the base class supplies.
 */
#include "model/live/LiveChatModel.h"

namespace doduvadiv {

LiveChatModel::LiveChatModel(LiveMeeting *meeting) : LiveMeetingRows(meeting, LiveMeeting::Rows::Chat) { load(); }

QVariant LiveChatModel::rowData(int row, int role) const {
    const ChatLine &l = line(row);
    switch (role) {
    case Qt::DisplayRole: return l.text;
    case FromUserRole: return l.role == ChatLine::Role::User;
    default: return {};
    }
}

QHash<int, QByteArray> LiveChatModel::roleNames() const {
    QHash<int, QByteArray> names = LiveListModel::roleNames();
    names.insert(FromUserRole, "fromUser");
    return names;
}

} // namespace doduvadiv
