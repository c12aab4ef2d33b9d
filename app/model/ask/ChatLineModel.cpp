/*
 * Turns the chat's lines into list rows by keeping, for each row, the index of its line in the
 * chat, plus one optional status row after them. Text is read from the chat on demand, so the
 * model holds no copy that could grow stale. AskChat's signals drive reset, appended and changed,
 * each of which settles the line rows first and the status row after them.
 */
#include "model/ask/ChatLineModel.h"

#include "model/ask/AskChat.h"
#include "model/ask/AskRules.h"

#include <algorithm>

namespace doduvadiv {

ChatLineModel::ChatLineModel(AskChat *chat, QObject *parent) : QAbstractListModel(parent), m_chat(chat) {
    connect(chat, &AskChat::chatReset, this, &ChatLineModel::reset);
    connect(chat, &AskChat::chatLineAppended, this, &ChatLineModel::appended);
    connect(chat, &AskChat::chatLineChanged, this, &ChatLineModel::changed);
    connect(chat, &AskChat::chattingChanged, this, [this] {
        // The status row comes or goes first, so the row count is already right when views hear of
        // the changed answer.
        updateStatus();
        // The last answer gains or loses its actions and canvas offer.
        if (!m_lines.empty())
            Q_EMIT dataChanged(index(lineRows() - 1), index(lineRows() - 1));
    });
    connect(chat, &AskChat::chatStatusChanged, this, [this] {
        // Only a status row that was there before and still is needs a refresh; one just inserted
        // or removed has already been announced.
        const bool was = m_status;
        updateStatus();
        if (was && m_status)
            Q_EMIT dataChanged(index(lineRows()), index(lineRows()));
    });
    const std::vector<ChatLine> &lines = chat->chat();
    for (int i = 0; i < int(lines.size()); ++i)
        if (AskRules::lineShows(lines[size_t(i)]))
            m_lines.push_back(i);
    m_status = AskRules::statusRowDue(chat->chatting(), chat->chatStatus(), lines);
}

int ChatLineModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : lineRows() + (m_status ? 1 : 0);
}

// Any row past the lines counts as the status row, whether or not it is shown, so data checks the
// range before asking.
ChatLineModel::Kind ChatLineModel::kind(int row) const {
    if (row >= lineRows())
        return Kind::Status;
    return line(row)->role == ChatLine::Role::User ? Kind::User : Kind::Assistant;
}

const ChatLine *ChatLineModel::line(int row) const {
    if (!m_chat || row < 0 || row >= lineRows())
        return nullptr;
    const std::vector<ChatLine> &lines = m_chat->chat();
    // The stored index is checked again because the chat can shrink before this model hears of it.
    const size_t at = size_t(m_lines[size_t(row)]);
    return at < lines.size() ? &lines[at] : nullptr;
}

int ChatLineModel::rowOf(const QString &id) const {
    for (int row = 0; row < lineRows(); ++row)
        if (const ChatLine *l = line(row); l && l->id == id)
            return row;
    return -1;
}

QVariant ChatLineModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatLine *l = line(index.row());
    switch (role) {
    case IdRole:
        return l ? l->id : statusID;
    case KindRole:
        return int(kind(index.row()));
    case Qt::DisplayRole:
    case TextRole:
        return l ? l->text : AskRules::statusText(m_chat ? m_chat->chatStatus() : std::nullopt);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatLineModel::roleNames() const {
    return {{IdRole, "id"}, {KindRole, "kind"}, {TextRole, "text"}};
}

void ChatLineModel::reset() {
    beginResetModel();
    m_lines.clear();
    const std::vector<ChatLine> &lines = m_chat->chat();
    for (int i = 0; i < int(lines.size()); ++i)
        if (AskRules::lineShows(lines[size_t(i)]))
            m_lines.push_back(i);
    m_status = AskRules::statusRowDue(m_chat->chatting(), m_chat->chatStatus(), lines);
    endResetModel();
}

void ChatLineModel::appended(int index) {
    const std::vector<ChatLine> &lines = m_chat->chat();
    if (index < 0 || size_t(index) >= lines.size())
        return reset();
    if (AskRules::lineShows(lines[size_t(index)])) {
        // The new row goes in at lineRows(), before a shown status row, which moves down by one.
        beginInsertRows({}, lineRows(), lineRows());
        m_lines.push_back(index);
        endInsertRows();
    }
    updateStatus();
}

void ChatLineModel::changed(int index) {
    const std::vector<ChatLine> &lines = m_chat->chat();
    if (index < 0 || size_t(index) >= lines.size())
        return reset();
    const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), index);
    const int row = int(at - m_lines.begin());
    const bool shown = at != m_lines.end() && *at == index;
    const bool shows = AskRules::lineShows(lines[size_t(index)]);
    if (shown && shows) {
        Q_EMIT dataChanged(this->index(row), this->index(row));
    } else if (!shown && shows) {
        beginInsertRows({}, row, row);
        m_lines.insert(at, index);
        endInsertRows();
    } else if (shown && !shows) {
        beginRemoveRows({}, row, row);
        m_lines.erase(at);
        endRemoveRows();
    }
    updateStatus();
    // Sent for the chat's last line whether or not it has a row.
    if (size_t(index) + 1 == lines.size())
        Q_EMIT lastTextGrew();
}

void ChatLineModel::updateStatus() {
    if (!m_chat)
        return;
    const bool due = AskRules::statusRowDue(m_chat->chatting(), m_chat->chatStatus(), m_chat->chat());
    if (due == m_status)
        return;
    if (due) {
        // lineRows() is the status row's own position, and m_status flips between begin and end so
        // that rowCount changes exactly when views expect it.
        beginInsertRows({}, lineRows(), lineRows());
        m_status = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, lineRows(), lineRows());
        m_status = false;
        endRemoveRows();
    }
}

} // namespace doduvadiv
