#pragma once

#include "model/workspace/Workspace.h"
#include "model/workspace/Presenters.h"
#include "model/kit/ModelTiming.h"

#include "audio/SpeechEngine.h"
#include "base/EventLog.h"
#include "records/ContextPack.h"
#include "records/TranscriptSegment.h"
#include "telemetry/TelemetrySink.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppSettings;
class LiveMeeting;
class ProviderSettings;

// Recorded conversations played through the live meeting as if a call were
// under way: a transcript file paced by its times, an audio file transcribed
// on this computer, and the sample meeting that ships with the program. The
// playback is one of the meeting's tasks, so any stop ends it. Main thread.
class Replays : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        LiveMeeting *live;
        std::shared_ptr<SpeechEngine> speech;
        std::shared_ptr<PanelPresenter> panel;
        ModelTiming timing;
        // The sample transcript; its pack sits beside it.
        QString sampleFile = defaultSampleFile;
    };

    static inline const QString defaultSampleFile = QStringLiteral(":/doduvadiv/sample-standup.txt");
    static inline const QString app = QStringLiteral("replay");
    static inline const QString replacedReason = QStringLiteral("Replaced by replay");
    static inline const QString finishedReason = QStringLiteral("Replay finished");
    static constexpr double defaultSpeed = 4.0;
    static constexpr double sampleSpeed = 2.0;
    static constexpr qint64 maxPackBytes = 1024 * 1024;
    // Hours of talk take a few hundred kilobytes; a larger file is no transcript.
    static constexpr qint64 maxTranscriptBytes = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds audioSettle{200};

    explicit Replays(Neighbours neighbours, QObject *parent = nullptr);

    // Ends the meeting under way, begins a replayed one and schedules its
    // playback at `speed` times the file's pace; returns at once.
    void replay(const QString &transcript, double speed, bool sample);
    // The same for an audio file, transcribed and fed as call audio would be;
    // a failure shows in the status line and leaves the meeting open.
    void replay(const QString &audio);
    // A model is set up, no meeting is under way and the sample is there.
    bool canPlaySample() const;
    // The sample at double pace, never stored; nothing unless canPlaySample().
    void playSample();

    // A speed the pacing can divide by: not finite or not above 0 reads as 4.
    static double usableSpeed(double speed);
    // The wait before a segment `gap` seconds after the previous one.
    static std::chrono::milliseconds pause(double gap, double speed);
    // "<folder>/<name without its last extension>.pack.json".
    static QString packFile(const QString &file);
    // The pack beside a replayed file, when it is a regular file that reads and decodes.
    static std::optional<ContextPack> readPack(const QString &file);
    // "Replaying standup.txt at 4x" (the speed cut to a whole number for display).
    static QString replayStatus(const QString &file, double speed);

private:
    void beginReplay(const QString &file, bool sample, const QString &status);
    QCoro::Task<void> play(std::vector<TranscriptSegment> segments, double speed, CancelToken stop);
    QCoro::Task<void> transcribe(QString file, CancelToken stop);
    QCoro::Task<void> finish(QString line, CancelToken stop);

    Neighbours m_n;
};

} // namespace doduvadiv
