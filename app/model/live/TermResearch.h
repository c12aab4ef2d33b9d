#pragma once

#include "records/Hint.h"
#include "records/HintResearch.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <deque>
#include <optional>
#include <utility>

namespace doduvadiv {

class AppModel;

// Deeper research on a hint, asked for by the user or queued ahead for every
// new hint of the meeting under way; the result is stored on the hint in every
// copy of its meeting. A failure is stored as the research text, so it is not
// tried again. Main thread; the model call is awaited.
class TermResearch : public QObject {
    Q_OBJECT

public:
    static constexpr double contextSeconds = 45;
    static inline const QString failurePrefix = QStringLiteral("Couldn't search your sources: ");

    explicit TermResearch(AppModel *model);

    // Starts researching the hint (of the given meeting, else of the meeting on the panel); returns at once.
    void research(const Hint &hint, const std::optional<QString> &meetingID);
    // Researches one hint and stores the result; at once when there is nothing to do.
    QCoro::Task<void> researchNow(QString hintID, std::optional<QString> meetingID);
    // Queues a new hint of the live meeting when research ahead is on.
    void researchAhead(const QString &hintID, const QString &meetingID);
    // Writes a result into the live meeting, the last ended one and the stored one (saved).
    void apply(const HintResearch &research, const QString &hintID, const QString &meetingID);

    // Ids of hints whose research runs; notifies only on a change.
    const QSet<QString> &researching() const { return m_researching; }
    bool researchingAhead() const { return m_researchingAhead; }

Q_SIGNALS:
    void researchingChanged();

private:
    void setResearching(QSet<QString> ids);
    QCoro::Task<void> workQueue();

    AppModel *m_model;
    QSet<QString> m_researching;
    std::deque<std::pair<QString, QString>> m_queue;
    bool m_researchingAhead = false;
};

} // namespace doduvadiv
