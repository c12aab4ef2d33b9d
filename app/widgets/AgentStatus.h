#pragma once

#include "records/SuggestedAnswer.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace doduvadiv::app {

// What the agent is doing for an answer ("Step 2 of 6 · Drive, Slack"), or
// afterwards the trail of where the answer was found; nothing otherwise.
// Rebuilt only when the progress or the trail changes. Main thread.
class AgentStatus : public QWidget {
    Q_OBJECT
public:
    explicit AgentStatus(QWidget *parent = nullptr);

    void setAnswer(const SuggestedAnswer &answer);
    // The progress line's text, or empty.
    QString progressText() const;
    // The trail entries shown, in order.
    QStringList trail() const;

    static QString progressLine(const AgentProgress &progress);

private:
    void rebuild();

    std::optional<AgentProgress> m_progress;
    std::optional<QStringList> m_trail;
    bool m_built = false;
    QVBoxLayout *m_layout;
    QLabel *m_progressLabel = nullptr;
};

} // namespace doduvadiv::app
