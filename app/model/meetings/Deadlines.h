#pragma once

#include "base/Clock.h"
#include "base/EventLog.h"
#include "records/Deadline.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

namespace doduvadiv {

class AppSettings;
class MeetingList;
class ProviderSettings;
class Runners;

// The deadlines the home page lists: reading them from recent meetings whose
// recap never had them read, and hiding one for good. Main thread.
class Deadlines : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 lookBackSeconds = 2'592'000; // 30 days
    static constexpr int meetingsPerRun = 20;

    struct Neighbours {
        MeetingList *meetings;
        // The hidden deadlines ("hiddenDeadlines").
        AppSettings *settings;
        ProviderSettings *providers;
        const Runners *runners;
        std::shared_ptr<EventLog> log;
        std::shared_ptr<Clock> clock;
        bool demo = false; // demo mode reads nothing
    };

    explicit Deadlines(Neighbours neighbours, QObject *parent = nullptr);

    // Hides every deadline with the item's id, from any meeting.
    void hideDeadline(const Deadline::Item &item);
    // Starts reading the deadlines of up to 20 recent meetings that lack them; returns at once.
    void readMissingDeadlines();
    bool readingDeadlines() const { return m_reading; }

Q_SIGNALS:
    void readingDeadlinesChanged();

private:
    QCoro::Task<> read(QStringList ids);
    void setReading(bool on);

    Neighbours m_n;
    bool m_reading = false;
};

} // namespace doduvadiv
