#pragma once

#include "model/workspace/Workspace.h"
#include "base/EventLog.h"
#include "memory/LearnedMemory.h"
#include "memory/MirnBridge.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

namespace doduvadiv {

class AppSettings;
class WorkspaceMemory;

// What a recapped meeting teaches: the built-in learned memory (saved at
// once) and, when the external memory tool is on for recaps, a one-line
// recap stored there under "meetings". Main thread; the tool runs as a
// child process in the background.
class MeetingLearning : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
    };

    static inline const QString anchor = QStringLiteral("meetings");

    explicit MeetingLearning(Neighbours neighbours, QObject *parent = nullptr);

    void learn(const MeetingRecord &meeting);
    // `<date> meeting "<title>": <summary>[ Key points: …][ Action items: …][ Terms explained: …]`.
    static QString recapText(const MeetingRecord &meeting);

Q_SIGNALS:
    // The recap reached the tool (or did not); tests wait for it.
    void recapSaved(bool saved);

private:
    QCoro::Task<void> sendRecap(MirnBridge bridge, QString text, QString title);

    Neighbours m_n;
};

} // namespace doduvadiv
