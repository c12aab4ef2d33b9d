/*
 * Keeps one merged snapshot of the past chats and the archive and serves its rows by role. A
 * change signal from either source replaces the whole snapshot inside a model reset.
 */
#include "model/ask/RecentsModel.h"

#include "model/ask/AskChat.h"
#include "model/meetings/WorkspaceData.h"

namespace doduvadiv {

RecentsModel::RecentsModel(AskChat *chat, WorkspaceData *data, QObject *parent)
    : QAbstractListModel(parent), m_chat(chat), m_data(data) {
    connect(chat, &AskChat::pastChatsChanged, this, &RecentsModel::rebuild);
    connect(data, &WorkspaceData::archiveChanged, this, &RecentsModel::rebuild);
    // No reset is needed here, since no view can be attached before the constructor returns.
    m_items = AskRules::recentItems(chat->pastChats(), data->archive());
}

int RecentsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant RecentsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_items.size())
        return {};
    const AskRules::Recent &r = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.title;
    case IdRole:
        return r.id;
    case KindRole:
        return int(r.kind);
    case SymbolRole:
        return r.symbol;
    case DateRole:
        return r.date;
    default:
        return {};
    }
}

void RecentsModel::rebuild() {
    // Either source may be destroyed before this model. Its QPointer then reads null and the last
    // rows stay.
    if (!m_chat || !m_data)
        return;
    beginResetModel();
    m_items = AskRules::recentItems(m_chat->pastChats(), m_data->archive());
    endResetModel();
}

} // namespace doduvadiv
