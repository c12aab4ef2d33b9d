#pragma once

#include "audio/SpeechEngine.h"
#include "base/EventLog.h"
#include "net/ProcessRunner.h"
#include "records/ChatAttachment.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace doduvadiv {

// Files attached to an Ask message: copied into the workspace's
// "attachments" folder, sorted into kinds, and turned into the text the
// prompt carries: text read, documents extracted, images downscaled to JPEG
// and read by tesseract, audio transcribed on this computer, a video's
// soundtrack taken out by ffmpeg and transcribed. Stateless; the imports run
// on the main thread, processing on the thread pool and in child processes.
namespace AttachmentProcessor {

inline constexpr qint64 sniffBytes = 4096;
inline const QString noTextFound = QStringLiteral("No text found");
inline constexpr int longestSide = 1568; // pixels of a resized image
inline constexpr int jpegQuality = 85;
inline constexpr int recognizedCharacters = 8000;
inline constexpr double toolTimeout = 300; // seconds, for ffmpeg and tesseract
inline const QString imageTextPrefix = QStringLiteral("Text in the image: ");
inline const QString noAudioTrack = QStringLiteral("This video has no audio track that can be read");
inline const QString unreadableVideo = QStringLiteral("Couldn't read the video");
// Larger files are not attached: an hour-long call recording (audio, or a
// meeting video at the usual bit rates) and long scanned PDFs fit, while a
// file of gigabytes is not copied into the data folder, which is synced, for
// a prompt that takes 60,000 characters of it.
inline constexpr qint64 maxFileMegabytes = 100;
inline constexpr qint64 maxFileBytes = maxFileMegabytes * 1000 * 1000;
// The text kept of one file: what the prompt takes of all files together
// (the chat line holds it, and "chat.json" must stay small enough to read).
inline constexpr qsizetype keptCharacters = 60000;
// …and at most this many code units, for characters of many code points each.
inline constexpr qsizetype keptCodeUnits = 4 * keptCharacters;
// "<name> is too large to attach (over 100 MB)".
QString tooLarge(const QString &name);

// The attachments folder of a workspace's data folder, created on every call.
QString directory(const QString &folder);

// The kind of a file from its extension, or a sniff of its first bytes
// when the extension says nothing; absent when it is no kind we know.
std::optional<ChatAttachment::Kind> kind(const QString &path);
// Not empty, no zero byte, and valid UTF-8 in the first 4096 bytes.
bool looksLikeText(const QString &path);
// The file's media type from its first bytes (PNG, JPEG, GIF, WebP), else "image/jpeg".
QString imageMediaType(const QByteArray &bytes);

// A copy in the attachments folder of `folder` as a new attachment
// (processing), or absent when the kind is not taken, the file is too large
// or the copy fails.
std::optional<ChatAttachment> importFile(const QString &path, const QString &folder);
// What becomes of a file offered as an attachment.
struct Plan {
    // Processing, its copy's path chosen, nothing copied yet; absent when not taken.
    std::optional<ChatAttachment> attachment;
    // Why it is not taken, for the event log.
    QString refusal;
    // Not taken for its size alone (over maxFileBytes).
    bool tooLarge = false;
};
// Takes only a readable regular file (a link to one counts) of a known kind
// and at most maxFileBytes; never blocks on a FIFO or a device.
Plan plan(const QString &path, const QString &folder);
// Copies `source` to the planned attachment's path: the error, or absent. Any thread.
std::optional<QString> copyIn(const QString &source, const ChatAttachment &planned);
// A pasted picture stored as PNG, or absent when it cannot be encoded or written.
std::optional<ChatAttachment> importImage(const QImage &image, const QString &folder);

// The attachment with its text (at most keptCharacters) and final status
// (ready or failed); audio and video need the speech engine. The tools run
// through `runner`; what a failed tool said goes to `log`, never into the
// attachment's error. Never throws.
QCoro::Task<ChatAttachment> process(ChatAttachment attachment, ProcessRunner runner,
                                    std::shared_ptr<SpeechEngine> speech = {}, std::shared_ptr<EventLog> log = {});
// The text a chat line keeps of a file: its first keptCharacters characters,
// and no more than keptCodeUnits code units.
QString kept(const QString &text);

// Steps of processing; each throws an Error with the text to show.
// A JPEG of the image at most 1568 pixels on its longest side, beside it.
QString resize(const QString &path);
// The text tesseract reads in the image, on one line; empty when it reads none or fails.
QCoro::Task<QString> recognizeText(QString path, ProcessRunner runner);
// The video's soundtrack as a WAV file beside it.
QCoro::Task<QString> extractAudio(QString path, ProcessRunner runner);
// The final results of transcribing the file in the meeting language.
QCoro::Task<QString> transcribe(QString path, std::shared_ptr<SpeechEngine> speech, ProcessRunner runner);

} // namespace AttachmentProcessor
} // namespace doduvadiv
