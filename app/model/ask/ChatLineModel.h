#pragma once

#include "records/ChatLine.h"

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

namespace doduvadiv {

class AskChat;

// The rows of the Ask conversation: every line that shows (an answer's line
// only once words arrived), then the status row while an answer is under way
// and its rule holds. Follows AskChat's row signals, so a streamed chunk is
// one dataChanged of the last row. Main thread.
class ChatLineModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole, TextRole };
    enum class Kind { User, Assistant, Status };
    // The status row's id.
    static inline const QString statusID = QStringLiteral("typing");

    explicit ChatLineModel(AskChat *chat, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Kind kind(int row) const;
    // The chat line shown in that row; null for the status row.
    const ChatLine *line(int row) const;
    bool statusShown() const { return m_status; }
    // The row of the line with that id, -1 when it does not show.
    int rowOf(const QString &id) const;

Q_SIGNALS:
    // The number of characters of the last line changed (an answer streaming in).
    void lastTextGrew();

private:
    void reset();
    void appended(int index);
    void changed(int index);
    void updateStatus();
    // Rows of lines (the status row aside).
    int lineRows() const { return int(m_lines.size()); }

    QPointer<AskChat> m_chat;
    std::vector<int> m_lines; // chat index per row, ascending
    bool m_status = false;
};

} // namespace doduvadiv
