/*
 * Turns files and pasted images into chat attachments and extracts the text a model can read from
 * them. plan checks a file and names its copy, copyIn makes the copy, and process then reads that
 * copy according to its kind; importFile joins the first two steps. Images are shrunk before text
 * recognition, and a video's sound is extracted and then transcribed like an audio file. Helpers
 * report failure by throwing Error, which process turns into a Failed attachment. Derived files
 * are written beside the copy, so the user's original stays untouched.
 */
#include "model/ask/AttachmentProcessor.h"

#include "model/meetings/BackgroundImport.h"

#include "audio/LiveTranscriber.h"
#include "base/AppPaths.h"
#include "base/DateStyle.h"
#include "base/JSON.h"
#include "base/RegularFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/ThreadPools.h"
#include "net/LLMError.h"
#include "net/ProcessRunner.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QImageReader>
#include <QPainter>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <mutex>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv::AttachmentProcessor {

namespace {
using Kind = ChatAttachment::Kind;

bool conforms(const QMimeType &type, const QString &name) { return type.name() == name || type.inherits(name); }

// Bytes cut at an arbitrary place, without a UTF-8 sequence left unfinished at their end.
QByteArrayView wholeCharacters(QByteArrayView bytes) {
    qsizetype start = bytes.size();
    // Back over continuation bytes to the last lead byte (at most three).
    while (start > 0 && bytes.size() - start < 4 && (uchar(bytes[start - 1]) & 0xC0) == 0x80)
        --start;
    // Nothing but continuation bytes was found, so there is no lead byte to judge by and the view
    // is returned unchanged.
    if (start == 0)
        return bytes;
    const uchar lead = uchar(bytes[start - 1]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // For a tail of E2 82, start - 1 is the place of E2, length is 3 and have is 2, so both bytes
    // are dropped. With E2 82 AC have is 3 and the view stays whole.
    const qsizetype have = bytes.size() - (start - 1);
    return have < length ? bytes.first(start - 1) : bytes;
}

// Text content of the start of a file: UTF-8 when it decodes cleanly, else Latin-1.
struct ReadText {
    // Unset means the read failed, and error then holds the message; a file that is read but empty
    // gives a set, empty string.
    std::optional<QString> text;
    QString error;
};
ReadText readText(const QString &path) {
    const RegularFileRead file = readRegularFileStart(path, BackgroundImport::maxTextBytes);
    if (file.status == RegularFileRead::Status::Missing)
        return {std::nullopt, QStringLiteral("Couldn't read ") + QFileInfo(path).fileName()};
    if (file.status != RegularFileRead::Status::Ok)
        return {std::nullopt, QStringLiteral("Couldn't read ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
                                  file.error};
    // Trimmed only when the read stopped before the file's end. A character split there would
    // otherwise set hasError and send the entire text through Latin-1.
    const QByteArrayView bytes = file.cut ? wholeCharacters(file.bytes) : QByteArrayView(file.bytes);
    // Stateless makes an unfinished sequence at the end count as an error at once, instead of
    // being held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return {kept(text), QString()};
}

// Put in front of stored names, so that two attachments with the same file name get different
// paths.
QString prefixOf(const QString &uuid) { return uuid.left(8); }
} // namespace

// Makes the directory on each call, so planning a file already creates it, even if no copy
// follows.
QString directory(const QString &folder) {
    const QString dir = folder + QStringLiteral("/attachments");
    AppPaths::makeOwnerOnlyDirectory(dir);
    return dir;
}

QString tooLarge(const QString &name) {
    return QStringLiteral("%1 is too large to attach (over %2 MB)").arg(name).arg(maxFileMegabytes);
}

// Applies two limits in turn, first characters and then UTF-16 code units, since one character can
// take several units. It runs on the text of each kind in process, and already in readText for
// text files.
QString kept(const QString &text) {
    QString out = Text::prefix(text, keptCharacters);
    if (out.size() > keptCodeUnits) {
        out.truncate(keptCodeUnits);
        // The cut can fall inside a surrogate pair. The high half left at the end is dropped,
        // which makes the result one unit shorter than the limit.
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

bool looksLikeText(const QString &path) {
    const RegularFileRead file = readRegularFileStart(path, sniffBytes);
    if (file.status != RegularFileRead::Status::Ok)
        return false;
    const QByteArray &head = file.bytes;
    // An empty file has nothing to judge by, and a NUL byte is valid UTF-8 that the decoder below
    // would accept, so both are turned down here.
    if (head.isEmpty() || head.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(head);
    return !utf8.hasError();
}

// Decides by extension first and looks at the content only when that gives no answer. The order of
// the tests matters, because a type can fit several of them: an SVG is XML too, but its "image/"
// name makes it an image.
std::optional<Kind> kind(const QString &path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    static const QMimeDatabase database;
    // The made-up name "x." plus the extension means that neither the real name nor the content
    // has a say. Without an extension the type stays invalid, and the file goes straight to the
    // content test.
    const QMimeType type =
        extension.isEmpty() ? QMimeType() : database.mimeTypeForFile(QStringLiteral("x.") + extension,
                                                                     QMimeDatabase::MatchExtension);
    // The default type is what the database answers for an extension it doesn't know, so it counts
    // as unknown.
    const bool known = type.isValid() && !type.isDefault();
    // Office files are documents even where the type registry lacks them (Pages on Linux).
    if (QStringList{"docx", "doc", "odt", "pages"}.contains(extension))
        return Kind::Document;
    if (known) {
        if (type.name().startsWith(QLatin1String("image/")))
            return Kind::Image;
        if (type.name().startsWith(QLatin1String("audio/")))
            return Kind::Audio;
        if (type.name().startsWith(QLatin1String("video/")))
            return Kind::Video;
        // Has to come before the text test, whose "text/" prefix would also take text/rtf and have
        // its markup read as plain text.
        if (conforms(type, QStringLiteral("application/pdf")) || conforms(type, QStringLiteral("application/rtf")) ||
            conforms(type, QStringLiteral("text/rtf")))
            return Kind::Document;
        if (conforms(type, QStringLiteral("text/plain")) || type.name().startsWith(QLatin1String("text/")) ||
            conforms(type, QStringLiteral("application/json")) || conforms(type, QStringLiteral("application/xml")) ||
            conforms(type, QStringLiteral("text/csv")))
            return Kind::Text;
    }
    // Reached by unknown extensions and also by known types that match none of the groups above.
    if (looksLikeText(path))
        return Kind::Text;
    return std::nullopt;
}

QString imageMediaType(const QByteArray &bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // RIFF is a container shared with other formats such as WAV, so the form name at offset 8,
    // after the four size bytes, has to match as well.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    // JPEG is the answer for whatever has no signature above, empty input included; it is not a
    // check that the bytes are a JPEG.
    return QStringLiteral("image/jpeg");
}

// Returns either an attachment or a reason for the refusal; the last field is true only when the
// size is the reason. The attachment is already marked Processing, but its path names a file that
// doesn't exist until copyIn has run.
Plan plan(const QString &path, const QString &folder) {
    // stat only: nothing here opens what may be a FIFO or a device.
    const QFileInfo info(path);
    if (!info.exists())
        return {std::nullopt, QStringLiteral("no such file"), false};
    if (!info.isFile())
        return {std::nullopt, QStringLiteral("not a regular file"), false};
    if (!info.isReadable())
        return {std::nullopt, QStringLiteral("not readable"), false};
    // A file of exactly maxFileBytes is still accepted.
    if (info.size() > maxFileBytes)
        return {std::nullopt, QStringLiteral("%1 bytes, over %2 MB").arg(info.size()).arg(maxFileMegabytes), true};
    // Comes after the other checks because it may read the start of the file when the extension
    // settles nothing; by then directories and devices have been turned away.
    const std::optional<Kind> found = kind(path);
    if (!found)
        return {std::nullopt, QStringLiteral("not a kind of file Ask reads"), false};
    const QString id = JSON::newUUID();
    const QString name = info.fileName();
    ChatAttachment a;
    a.id = id;
    a.name = name;
    a.kind = *found;
    // An id starting with 1a2b3c4d and a file notes.txt give attachments/1a2b3c4d-notes.txt under
    // the folder.
    a.path = directory(folder) + QLatin1Char('/') + prefixOf(id) + QLatin1Char('-') + name;
    a.status = ChatAttachment::Status::Processing;
    return {a, QString(), false};
}

// The result is the error message, so an empty optional means success.
std::optional<QString> copyIn(const QString &source, const ChatAttachment &planned) {
    // Looked at again: the file may have changed since it was planned.
    const QFileInfo info(source);
    if (!info.isFile())
        return QStringLiteral("Couldn't copy ") + planned.name;
    if (info.size() > maxFileBytes)
        return tooLarge(planned.name);
    QFile file(source);
    // QFile::copy doesn't overwrite: if the planned path already exists, the copy fails and the
    // message is returned.
    if (file.copy(planned.path))
        return std::nullopt;
    return QStringLiteral("Couldn't copy ") + planned.name + QStringLiteral(": ") + file.errorString();
}

std::optional<ChatAttachment> importFile(const QString &path, const QString &folder) {
    std::optional<ChatAttachment> a = plan(path, folder).attachment;
    // A value from copyIn is a failure. The reason is dropped here, so callers who want to show
    // one call plan and copyIn themselves.
    if (!a || copyIn(path, *a))
        return std::nullopt;
    return a;
}

// A pasted image has no source file, so it is written straight to its final path, always as PNG.
// The name shown carries the time and differs from the stored file's name.
std::optional<ChatAttachment> importImage(const QImage &image, const QString &folder) {
    if (image.isNull())
        return std::nullopt;
    const QString id = JSON::newUUID();
    const QString destination = directory(folder) + QLatin1Char('/') + prefixOf(id) + QStringLiteral("-pasted.png");
    if (!image.save(destination, "PNG"))
        return std::nullopt;
    ChatAttachment a;
    a.id = id;
    a.name = QStringLiteral("Pasted image ") + DateStyle::shortTime(QDateTime::currentDateTime()) +
             QStringLiteral(".png");
    a.kind = Kind::Image;
    a.path = destination;
    a.status = ChatAttachment::Status::Processing;
    return a;
}

namespace {
// The file's name with its last extension replaced ("a.mp4" → "a.audio.m4a").
QString beside(const QString &path, const QString &extension) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A dot in first place belongs to the name and isn't taken for an extension: ".clip" becomes
    // ".clip.audio.m4a".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return info.absolutePath() + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name) + QLatin1Char('.') + extension;
}

// Makes one transcription pass over a file and joins its final lines; a recording without any
// gives an empty string.
QCoro::Task<QString> transcribeOnce(QString path, std::shared_ptr<SpeechEngine> speech, QString locale) {
    struct LinesBox {
        std::mutex lock;
        QStringList lines;
    };
    // Shared with the callback, so the box stays valid as long as either side holds it; the lock
    // covers updates arriving from another thread.
    auto box = std::make_shared<LinesBox>();
    LiveTranscriber transcriber(std::move(speech), locale);
    auto running = transcriber.transcribe(path, {}, [box](const LiveTranscriber::Update &update) {
        // Interim updates are skipped, as their words would otherwise appear again in the final
        // ones.
        if (!update.isFinal())
            return;
        const std::lock_guard guard(box->lock);
        box->lines.append(update.text);
    });
    co_await std::move(running);
    const std::lock_guard guard(box->lock);
    co_return box->lines.join(QLatin1Char('\n'));
}
} // namespace

// Writes a JPEG copy beside the source and returns its path. An image that is already small enough
// keeps its size but is still encoded anew.
QString resize(const QString &path) {
    QImageReader reader(path);
    // Must be set before read(), so that the orientation stored in the file is applied and the
    // width and height below are those of the upright picture.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(QStringLiteral("Couldn't read the image"));
    const int w = image.width();
    const int h = image.height();
    // The cap of 1.0 prevents enlarging. If longestSide were 1000, a 4000 by 3000 image would get
    // scale 0.25 and come out at 1000 by 750.
    const double scale = std::min(double(longestSide) / double(std::max(w, h)), 1.0);
    const int width = int(scale * w);
    const int height = int(scale * h);
    // Cutting to whole pixels can leave nothing of a very thin image: at scale 0.1 a height of 5
    // becomes 0.
    if (width <= 0 || height <= 0)
        throw Error(QStringLiteral("Couldn't resize the image"));
    // RGB without alpha: transparent parts come out white, not black.
    QImage surface(width, height, QImage::Format_RGB888);
    if (surface.isNull())
        throw Error(QStringLiteral("Couldn't resize the image"));
    surface.fill(Qt::white);
    {
        // The inner scope ends the painter before the surface is saved.
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), image);
    }
    const QString out = beside(path, QStringLiteral("resized.jpg"));
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(file.errorString());
    if (!surface.save(&file, "JPEG", jpegQuality))
        throw Error(QStringLiteral("Couldn't encode the image"));
    return out;
}

// Runs tesseract with its output going to stdout. A run that fails with Error leaves the image
// without text but still usable.
QCoro::Task<QString> recognizeText(QString path, ProcessRunner runner) {
    QString read;
    try {
        auto running = runner.withOutputLimit(BackgroundImport::maxToolOutputBytes)
                           .stream(BackgroundImport::program(QStringLiteral("tesseract")),
                                     {path, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("3")}, {},
                                     toolTimeout, [](QString) {});
        read = co_await std::move(running);
    } catch (const Error &) {
        co_return QString(); // nothing read is not a failure
    }
    // Runs of spaces and line breaks become single spaces before the cut, so the limit is spent on
    // words and not on layout.
    co_return Text::prefix(read.simplified(), recognizedCharacters);
}

QCoro::Task<QString> extractAudio(QString path, ProcessRunner runner) {
    const QString out = beside(path, QStringLiteral("audio.m4a"));
    // A file left from an earlier run would pass the size test at the end even if this run wrote
    // nothing.
    QFile::remove(out);
    try {
        // The first audio stream alone, as AAC: a video without one fails the map.
        auto running = runner.run(BackgroundImport::program(QStringLiteral("ffmpeg")),
                                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                   QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                   QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                   QStringLiteral("-f"), QStringLiteral("mp4"), QStringLiteral("-y"), out},
                                  {}, toolTimeout);
        co_await std::move(running);
    } catch (const LLMError &e) {
        QFile::remove(out);
        const QString said = e.payload().trimmed();
        // A video without sound is told apart by ffmpeg's own wording, so this depends on that
        // message staying the same.
        if (e.kind() == LLMError::Kind::Failed && said.contains(QLatin1String("matches no streams")))
            throw Error(noAudioTrack);
        // ffmpeg's own words name the copy's path: they go to the log, not to the user.
        throw BackgroundImport::ReadFailure(
            unreadableVideo,
            (e.kind() == LLMError::Kind::Failed && !said.isEmpty() ? said : e.description()).simplified().left(500));
    }
    // ffmpeg can succeed and still leave an empty file; a missing file also has size 0 here.
    if (QFileInfo(out).size() <= 0)
        throw Error(noAudioTrack);
    co_return out;
}

// Tries the file as it is and, if that fails with an Error other than TranscriberError, once more
// as a WAV made by ffmpeg. A failure of the second pass goes to the caller.
QCoro::Task<QString> transcribe(QString path, std::shared_ptr<SpeechEngine> speech, ProcessRunner runner) {
    if (!speech)
        throw Error(QStringLiteral("On-device transcription isn't available"));
    QString locale = Settings::value(QStringLiteral("meetingLanguage")).toString();
    if (locale.isEmpty())
        locale = QStringLiteral("en-US");
    try {
        auto once = transcribeOnce(path, speech, locale);
        // Awaited inside the try block, so that a failure during the transcription reaches the
        // handlers below.
        co_return co_await std::move(once);
    } catch (const TranscriberError &) {
        // Passed on unchanged: this kind of failure gets no second attempt through ffmpeg.
        throw;
    } catch (const Error &) {
        // Not a format the reader knows (AAC, MP4 sound…): ffmpeg makes a WAV of it.
    }
    // The retry stands after the handlers because C++ allows no co_await inside a catch block. The
    // object has to live until the second pass ends, since its destructor removes the file.
    QTemporaryFile wav(AppPaths::privateTempDirectory() + QStringLiteral("/attachment-XXXXXX.wav"));
    if (!wav.open())
        throw Error(wav.errorString());
    // Closing keeps the file and its name. ffmpeg then writes to that path itself, and needs -y
    // because the file already exists.
    wav.close();
    try {
        auto converting = runner.run(BackgroundImport::program(QStringLiteral("ffmpeg")),
                                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                      QStringLiteral("-i"), path, QStringLiteral("-vn"), QStringLiteral("-ac"),
                                      QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"),
                                      QStringLiteral("-y"), wav.fileName()},
                                     {}, toolTimeout);
        co_await std::move(converting);
    } catch (const Error &e) {
        // The payload is preferred when there is one; otherwise the error's description becomes
        // the detail.
        const auto *failed = dynamic_cast<const LLMError *>(&e);
        throw BackgroundImport::ReadFailure(
            QStringLiteral("Couldn't read the audio file ") + QFileInfo(path).fileName(),
            (failed && !failed->payload().trimmed().isEmpty() ? failed->payload() : e.description()).simplified().left(500));
    }
    auto again = transcribeOnce(wav.fileName(), speech, locale);
    co_return co_await std::move(again);
}

// Works on a copy of the attachment and returns it as Ready or Failed; an Error from a helper ends
// as a Failed result instead of reaching the caller.
QCoro::Task<ChatAttachment> process(ChatAttachment attachment, ProcessRunner runner,
                                    std::shared_ptr<SpeechEngine> speech, std::shared_ptr<EventLog> log) {
    ChatAttachment out = attachment;
    QString text;
    try {
        switch (attachment.kind) {
        case Kind::Text: {
            // Reading runs on the background pool, so the awaiting thread isn't blocked by the
            // disk.
            QFuture<ReadText> reading = QtConcurrent::run(&ThreadPools::background(), readText, attachment.path);
            const ReadText read = co_await reading;
            if (!read.text)
                throw Error(read.error);
            text = *read.text;
            break;
        }
        case Kind::Document: {
            auto reading = BackgroundImport::text(attachment.path, runner);
            text = co_await std::move(reading);
            break;
        }
        case Kind::Image: {
            // Carries the failure back as text: the Error is caught on the worker and thrown again
            // after the await, so it doesn't have to cross the QFuture.
            struct Resized {
                QString path;
                QString error;
            };
            QFuture<Resized> resizing = QtConcurrent::run(&ThreadPools::background(), [path = attachment.path] {
                try {
                    return Resized{resize(path), QString()};
                } catch (const Error &e) {
                    return Resized{QString(), e.description()};
                }
            });
            const Resized done = co_await resizing;
            if (done.path.isEmpty())
                throw Error(done.error);
            const QString resized = done.path;
            // From here on the attachment points to the resized JPEG. If resizing fails, this line
            // isn't reached and the path stays that of the first copy.
            out.path = resized;
            auto reading = recognizeText(resized, runner);
            const QString recognized = co_await std::move(reading);
            // The prefix is added only to text that was found, so a picture without words keeps an
            // empty text.
            if (!recognized.isEmpty())
                text = imageTextPrefix + recognized;
            break;
        }
        case Kind::Audio: {
            auto hearing = transcribe(attachment.path, speech, runner);
            text = co_await std::move(hearing);
            break;
        }
        case Kind::Video: {
            auto extracting = extractAudio(attachment.path, runner);
            const QString soundtrack = co_await std::move(extracting);
            // The extracted sound is used just for the transcription; out.path still names the
            // video.
            auto hearing = transcribe(soundtrack, speech, runner);
            text = co_await std::move(hearing);
            break;
        }
        }
    } catch (const Error &e) {
        out.status = ChatAttachment::Status::Failed;
        out.error = e.description();
        // A ReadFailure has a second, more detailed text, which goes to the log while error keeps
        // the description. Without a log it is dropped.
        if (const auto *failure = dynamic_cast<const BackgroundImport::ReadFailure *>(&e); failure && log)
            log->write(QStringLiteral("error: couldn't read the attachment ") + attachment.name +
                       QStringLiteral(": ") + failure->detail());
        co_return out;
    }
    out.text = kept(text);
    out.status = ChatAttachment::Status::Ready;
    // The copy may have brought along an error from an earlier attempt.
    out.error.reset();
    // Without text the other kinds have nothing to offer, so they fail; an image can still be used
    // as a picture.
    if (out.text.isEmpty() && out.kind != Kind::Image) {
        out.status = ChatAttachment::Status::Failed;
        out.error = noTextFound;
    }
    co_return out;
}

} // namespace doduvadiv::AttachmentProcessor
