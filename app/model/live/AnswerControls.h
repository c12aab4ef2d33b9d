#pragma once

#include <QObject>
#include <QString>

namespace doduvadiv {

class LiveMeeting;

// The in-call panel's controls over suggested answers. Main thread.
class AnswerControls : public QObject {
    Q_OBJECT

public:
    explicit AnswerControls(LiveMeeting &live, QObject *parent = nullptr);

    // Removes the answer from the meeting under way and from the one that
    // ended last, in memory only (the panel shows one of the two).
    void dismissAnswer(const QString &id);

private:
    LiveMeeting &m_live;
};

} // namespace doduvadiv
