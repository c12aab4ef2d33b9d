#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace doduvadiv {

// The bytes of the last reply a load applied, and the team they were asked
// for. The timer asks the same questions every two minutes and the answers
// rarely change: one equal to the last is neither decoded nor applied again.
// Its owner forgets it whenever what it shows changes another way (a local
// edit, a sign-out), so an equal reply then still puts the server's state back.
class LastReply {
public:
    bool same(const QString &team, const QByteArray &bytes) const {
        return m_kept && team == m_team && bytes == m_bytes;
    }
    void keep(QString team, QByteArray bytes) {
        m_team = std::move(team);
        m_bytes = std::move(bytes);
        m_kept = true;
    }
    void forget() {
        m_kept = false;
        m_team.clear();
        m_bytes.clear();
    }

private:
    bool m_kept = false;
    QString m_team;
    QByteArray m_bytes;
};

} // namespace doduvadiv
