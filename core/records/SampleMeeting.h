#pragma once

#include "records/MeetingRecord.h"

#include <QDateTime>
#include <QString>

namespace doduvadiv {

// A made-up team standup that shows what the system keeps after a call,
// before the user has had a real one. Everything in it is fictional.
struct SampleMeeting {
    // Fixed markers, so screens can label the sample and the user can delete it.
    static inline const QString id = QStringLiteral("5A3B1E00-0000-4000-8000-00000000F11E");
    static inline const QString app = QStringLiteral("sample");

    // At 09:30 local time on the day before `now`'s day; fresh hint ids on each call.
    static MeetingRecord record(const QString &title, const QDateTime &now);
    // True only for app "sample", exactly.
    static bool isSample(const MeetingRecord &record) { return record.app == app; }
};

} // namespace doduvadiv
