#pragma once

#include "base/EventLog.h"
#include "records/Hint.h"
#include "records/TermEntry.h"

#include <QObject>
#include <memory>

namespace doduvadiv {

class LiveMeeting;
class WorkspaceData;

// The terms the user knows: kept in the profile (saved on every change), and
// for a hint of the meeting under way also taken off the panel and told to the
// running engine. Main thread.
class KnownTerms : public QObject {
    Q_OBJECT

public:
    KnownTerms(WorkspaceData *data, LiveMeeting *live, std::shared_ptr<EventLog> log, QObject *parent = nullptr);

    // "I know this" on a shown hint: its heard form and its term become known.
    void markKnown(const Hint &hint);
    // Hints for the term (and its heard form) come back in later meetings.
    void markUnknown(const Hint &hint);
    // A glossary entry set known (with its heard form) or unknown (the term only).
    void markKnown(const TermEntry &term, bool known);

private:
    void add(const QString &term);
    void remove(const QString &key);

    WorkspaceData *m_data;
    LiveMeeting *m_live;
    std::shared_ptr<EventLog> m_log;
};

} // namespace doduvadiv
