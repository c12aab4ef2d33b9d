#pragma once

#include "model/ask/AskRules.h"

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

namespace doduvadiv {

class AskChat;
class WorkspaceData;

// The Ask start page's recents: the filed chats and the artifacts merged,
// newest first. Both lists hold at most a few hundred records, so any change
// of either merges them again. Main thread.
class RecentsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole, SymbolRole, DateRole };

    RecentsModel(AskChat *chat, WorkspaceData *data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const std::vector<AskRules::Recent> &items() const { return m_items; }

private:
    void rebuild();

    QPointer<AskChat> m_chat;
    QPointer<WorkspaceData> m_data;
    std::vector<AskRules::Recent> m_items;
};

} // namespace doduvadiv
