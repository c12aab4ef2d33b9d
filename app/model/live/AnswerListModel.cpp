/*
 * Shows the panel's answers as rows, reading each one from the meeting whenever a view asks.
 */
#include "model/live/AnswerListModel.h"

namespace doduvadiv {

AnswerListModel::AnswerListModel(LiveMeeting *meeting) : LiveMeetingRows(meeting, LiveMeeting::Rows::Answers) {
    // Called here since size and idOf are virtual and a base constructor would not reach these
    // overrides.
    load();
}

QVariant AnswerListModel::rowData(int row, int role) const {
    const SuggestedAnswer &a = answer(row);
    switch (role) {
    case Qt::DisplayRole: return a.question;
    case ForYouRole: return a.forYou();
    default: return {};
    }
}

QHash<int, QByteArray> AnswerListModel::roleNames() const {
    QHash<int, QByteArray> names = LiveListModel::roleNames();
    names.insert(ForYouRole, "forYou");
    return names;
}

} // namespace doduvadiv
