/*
 * Shows the panel's hints as list rows, each giving its term as text and whether it is still
 * tentative.
 */
#include "model/live/HintListModel.h"

namespace doduvadiv {

HintListModel::HintListModel(LiveMeeting *meeting) : LiveMeetingRows(meeting, LiveMeeting::Rows::Hints) { load(); }

QVariant HintListModel::rowData(int row, int role) const {
    if (role == tentativeRole)
        return meeting()->isTentative(hint(row).id);
    return role == Qt::DisplayRole ? QVariant(hint(row).term) : QVariant();
}

} // namespace doduvadiv
