#pragma once

#include "base/EventLog.h"
#include "memory/LearnedMemory.h"
#include "memory/MirnBridge.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// What a recapped meeting teaches: the built-in learned memory (saved at
// once) and, when the external memory tool is on for recaps, a one-line
// recap stored there under "meetings". Main thread; the tool runs as a
// child process in the background.
class MeetingLearning : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<EventLog> log;
        std::function<const LearnedMemory &()> memory;
        // Publishes the memory (observers refresh) and saves "memory.json".
        std::function<void(LearnedMemory)> setMemory;
        std::function<std::optional<MirnBridge>()> mirn;
        std::function<bool()> useMirn;
        std::function<bool()> saveRecapsToMirn;
    };

    static inline const QString anchor = QStringLiteral("meetings");

    explicit MeetingLearning(Services services, QObject *parent = nullptr);

    void learn(const MeetingRecord &meeting);
    // `<date> meeting "<title>": <summary>[ Key points: …][ Action items: …][ Terms explained: …]`.
    static QString recapText(const MeetingRecord &meeting);

Q_SIGNALS:
    // The recap reached the tool (or did not); tests wait for it.
    void recapSaved(bool saved);

private:
    QCoro::Task<void> sendRecap(MirnBridge bridge, QString text, QString title);

    Services m_s;
};

} // namespace doduvadiv
