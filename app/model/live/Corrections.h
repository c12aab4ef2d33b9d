#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace doduvadiv {

class LiveMeeting;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;
class WorkspaceMemory;

// Fixing words the transcriber misheard: a model's guess at what was said,
// and the fix applied to the meeting it came from (and the live meeting),
// kept in "corrections.json" when the user wants it remembered. Forgetting a
// remembered fix is the vocabulary's (Vocabulary::deleteCorrection). Main thread.
class Corrections : public QObject {
    Q_OBJECT

public:
    static constexpr int promptTerms = 60;

    // What the fix sheet offers.
    struct CorrectionSuggestion {
        QString correct;
        QStringList alternatives;
        QString why;
        bool operator==(const CorrectionSuggestion &) const = default;
    };

    struct Neighbours {
        Workspace workspace;
        // The live meeting (rewritten by fixes from its panel) and its context pack's glossary.
        LiveMeeting *live;
    };

    explicit Corrections(Neighbours neighbours, QObject *parent = nullptr);

    // The model's guess at what the selected words were; absent when none came back. Never throws.
    QCoro::Task<std::optional<CorrectionSuggestion>> suggestCorrection(QString selection, QString sentence,
                                                                      QString meetingTitle);
    // Rewrites the meeting `meetingID` names (none: the live meeting's panel)
    // and the live meeting when allowed; remembers the pair when asked.
    void applyCorrection(const QString &heard, const QString &correct, const std::optional<QString> &meetingID,
                         bool remember);

    // The terms the prompt offers: learned ones, the context pack's glossary, remembered fixes; no repeats.
    QStringList knownTerms() const;

private:
    Neighbours m_n;
};

} // namespace doduvadiv
