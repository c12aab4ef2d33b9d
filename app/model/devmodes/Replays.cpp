/*
 * Plays a transcript or an audio file into the live meeting. Both replay() overloads go through
 * beginReplay(), which stops the current meeting and begins a new one at once, then add a task to
 * that meeting for the slow part: play() for timed lines, transcribe() for audio. Either one that
 * gets through undisturbed ends in finish(), which stops the meeting. The coroutines hold this
 * object by QPointer and check it after a wait before touching members again, because it can be
 * destroyed while they are suspended.
 */
#include "model/devmodes/Replays.h"

#include "model/settings/AppSettings.h"
#include "model/live/LiveMeeting.h"
#include "model/settings/ProviderSettings.h"

#include "audio/LiveTranscriber.h"
#include "audio/TranscriptFile.h"
#include "base/RegularFile.h"
#include "base/TaskHandle.h"
#include "telemetry/ErrorKind.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>

#include <cmath>
#include <limits>

namespace doduvadiv {

using std::chrono::milliseconds;

namespace {
// A replayed file or its pack, read on the main thread: a FIFO or a device in
// its place is refused, never waited on. The sample ships as a resource.
RegularFileRead readReplayFile(const QString &path, qint64 maxBytes) {
    // A leading colon marks a Qt resource path, which is not a file on disk and so is read through
    // QFile below.
    if (!path.startsWith(QLatin1Char(':')))
        return readRegularFile(path, maxBytes);
    RegularFileRead read;
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly))
        return read;
    // One byte beyond the limit is enough to tell an oversized resource from one that fits
    // exactly, without reading the rest.
    read.bytes = resource.read(maxBytes + 1);
    read.status = read.bytes.size() > maxBytes ? RegularFileRead::Status::Unreadable : RegularFileRead::Status::Ok;
    return read;
}
} // namespace

Replays::Replays(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

double Replays::usableSpeed(double speed) { return std::isfinite(speed) && speed > 0 ? speed : defaultSpeed; }

milliseconds Replays::pause(double gap, double speed) {
    // A gap of 6 seconds at speed 4 gives 6 / 4 * 1000 = 1500 ms. A NaN gap fails the comparison
    // below and waits nothing.
    const double ms = gap / usableSpeed(speed) * 1000.0;
    // Times going back wait nothing; a wait beyond a timer's range is the longest one.
    if (!(ms > 0))
        return milliseconds(0);
    // The cap is applied while the value is still a double, so rounding never sees a number too
    // large for an integer.
    constexpr double longest = double(std::numeric_limits<int>::max());
    return milliseconds(qint64(std::llround(std::min(ms, longest))));
}

QString Replays::packFile(const QString &file) {
    const QFileInfo info(file);
    const QString name = info.fileName();
    // Only the last extension goes: "standup.v2.txt" gives "standup.v2.pack.json". A name whose
    // only dot comes first, such as ".notes", is kept whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.path() + QLatin1Char('/') + base + QStringLiteral(".pack.json");
}

std::optional<ContextPack> Replays::readPack(const QString &file) {
    const RegularFileRead read = readReplayFile(packFile(file), maxPackBytes);
    if (read.status != RegularFileRead::Status::Ok)
        return std::nullopt;
    // Malformed JSON yields a null document, which the object check turns away together with
    // arrays.
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    if (!document.isObject())
        return std::nullopt;
    try {
        return ContextPack::fromJson(document.object());
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

QString Replays::replayStatus(const QString &file, double speed) {
    // Cut to a whole number only once it fits one.
    const double shown = std::clamp(usableSpeed(speed), 0.0, double(std::numeric_limits<int>::max()));
    // The cut affects the display only: a speed of 2.5 shows as 2x but still paces at 2.5.
    return tr("Replaying %1 at %2x").arg(QFileInfo(file).fileName(), QString::number(int(shown)));
}

void Replays::beginReplay(const QString &file, bool sample, const QString &status) {
    LiveMeeting *live = m_n.live;
    // Stopping first also ends an earlier replay, whose task belongs to the meeting being stopped,
    // so two playbacks never feed lines at once.
    live->stop(replacedReason, false, true);
    live->begin(app, false, sample);
    if (const std::optional<ContextPack> pack = readPack(file))
        live->useContextPack(*pack);
    // After the pack, which tells its own news in the status line.
    live->setStatus(status);
}

void Replays::replay(const QString &transcript, double speed, bool sample) {
    // Settled once here, so the status line and the pacing use the same speed.
    speed = usableSpeed(speed);
    beginReplay(transcript, sample, replayStatus(transcript, speed));
    // A file that is not a regular one of a transcript's size counts as empty.
    const RegularFileRead read = readReplayFile(transcript, maxTranscriptBytes);
    if (read.status == RegularFileRead::Status::Unreadable)
        m_n.workspace.log->write(QStringLiteral("error: couldn't read ") + QFileInfo(transcript).fileName() +
                       QStringLiteral(": ") + read.error);
    // With no usable text the replay still runs: play() has no lines to feed and goes on to finish
    // the meeting.
    std::vector<TranscriptSegment> segments =
        TranscriptFile::parse(read.status == RegularFileRead::Status::Ok ? QString::fromUtf8(read.bytes) : QString());
    QPointer<Replays> self(this);
    m_n.live->addTask(TaskHandle::start([self, segments = std::move(segments), speed](CancelToken stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto playing = self->play(segments, speed, stop);
        co_await std::move(playing);
    }));
}

// The segments are taken by value so that they live in the coroutine's own frame across its waits.
QCoro::Task<void> Replays::play(std::vector<TranscriptSegment> segments, double speed, CancelToken stop) {
    QPointer<Replays> self(this);
    // Copied because the loop asks it for the first wait before checking that this object still
    // exists.
    const ModelTiming timing = m_n.timing;
    try {
        // Whoever started the replay sets its last details (saving, the sample's status) first.
        auto start = sleepFor(milliseconds(0), stop);
        co_await std::move(start);
        double previous = 0;
        for (const TranscriptSegment &segment : segments) {
            // The first line is measured from zero: lines at 10 and 16 seconds at speed 4 wait
            // 2500 ms and then 1500 ms.
            auto wait = timing.pace(pause(segment.time - previous, speed), stop);
            co_await std::move(wait);
            if (!self || stop.isCancelled())
                co_return;
            // Taken over even when the time went back, so lines at 10, 4 and 6 seconds have gaps
            // of 10, -6 and 2, the negative one waiting nothing.
            previous = segment.time;
            m_n.live->replayLine(segment);
        }
    } catch (const CancelledError &) {
        co_return;
    }
    if (!self)
        co_return;
    auto ending = finish(QStringLiteral("replay finished"), stop);
    co_await std::move(ending);
}

// Waits for the hint engine's last work, then ends the meeting.
QCoro::Task<void> Replays::finish(QString line, CancelToken stop) {
    QPointer<Replays> self(this);
    if (HintEngine *engine = m_n.live->engine()) {
        auto flushing = engine->flush();
        co_await std::move(flushing);
    }
    if (!self || stop.isCancelled())
        co_return;
    m_n.workspace.log->write(line);
    // Must stay the last step, since stopping the meeting also ends the task this runs in.
    m_n.live->stop(finishedReason, false, true);
}

void Replays::replay(const QString &audio) {
    beginReplay(audio, false, tr("Transcribing %1…").arg(QFileInfo(audio).fileName()));
    QPointer<Replays> self(this);
    m_n.live->addTask(TaskHandle::start([self, audio](CancelToken stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto work = self->transcribe(audio, stop);
        co_await std::move(work);
    }));
}

QCoro::Task<void> Replays::transcribe(QString file, CancelToken stop) {
    QPointer<Replays> self(this);
    try {
        // Lets replay() return to its caller before any transcription work begins.
        auto start = sleepFor(milliseconds(0), stop);
        co_await std::move(start);
    } catch (const CancelledError &) {
        co_return;
    }
    if (!self)
        co_return;
    QString locale = m_n.workspace.settings->meetingLanguage();
    if (locale.isEmpty())
        locale = QStringLiteral("en-US");
    auto transcriber = std::make_shared<LiveTranscriber>(m_n.speech, locale);
    QStringList vocabulary;
    // The glossary terms come from the meeting's pack, which beginReplay() has already put in
    // place if the file has one.
    for (const GlossaryEntry &entry : m_n.live->pack().glossary)
        vocabulary.append(entry.term);
    const LiveTranscriber::UpdateHandler onUpdate = m_n.live->useFileTranscriber(transcriber);
    std::optional<QString> failure;
    std::optional<ErrorKind> kind;
    try {
        // The reader would wait for a FIFO's writer on a pool thread, which quitting then waits for.
        const QFileInfo info(file);
        // A missing file passes this check and is left for the transcriber to deal with.
        if (info.exists() && !info.isFile())
            throw Error(tr("Couldn't read the audio file %1: not a regular file").arg(info.fileName()));
        auto transcribing = transcriber->transcribe(file, vocabulary, onUpdate);
        co_await std::move(transcribing);
    } catch (const std::exception &e) {
        failure = describe(e);
        kind = ErrorKind::of(e);
    }
    // Checked before the failure is looked at, so an error that surfaces because the meeting was
    // stopped is neither shown nor logged.
    if (!self || stop.isCancelled())
        co_return;
    if (failure) {
        m_n.workspace.telemetry->error(QStringLiteral("file_transcription"), kind);
        const QString status = tr("Transcription failed: %1").arg(*failure);
        m_n.live->setStatus(status);
        m_n.workspace.log->write(QStringLiteral("error: ") + status);
        co_return;
    }
    // The last updates are still on their way to this thread.
    try {
        auto settle = sleepFor(audioSettle, stop);
        co_await std::move(settle);
    } catch (const CancelledError &) {
    }
    // A cancelled settling wait is swallowed above and ends here, leaving the meeting to whoever
    // stopped it.
    if (!self || stop.isCancelled())
        co_return;
    auto ending = finish(QStringLiteral("audio replay finished"), stop);
    co_await std::move(ending);
}

bool Replays::canPlaySample() const {
    return m_n.workspace.providers->isConfigured() && !m_n.live->isActive() && QFileInfo::exists(m_n.sampleFile);
}

void Replays::playSample() {
    if (!canPlaySample())
        return;
    replay(m_n.sampleFile, sampleSpeed, true);
    // These calls must follow replay(), which has begun the meeting and set its own status by
    // then. They still come before the first line, because play() yields to the event loop before
    // feeding anything.
    m_n.live->setSaveSession(false);
    m_n.live->setStatus(tr("Playing a sample meeting (not saved)"));
    m_n.panel->show();
}

} // namespace doduvadiv
