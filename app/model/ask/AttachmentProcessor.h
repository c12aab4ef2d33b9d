#pragma once

#include "audio/SpeechEngine.h"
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
// (processing), or absent when the kind is not taken or the copy fails.
std::optional<ChatAttachment> importFile(const QString &path, const QString &folder);
// The attachment `path` becomes once copied (processing, its copy's path
// chosen, nothing copied yet), or absent when the kind is not taken or the
// file cannot be read.
std::optional<ChatAttachment> planImport(const QString &path, const QString &folder);
// Copies `source` to the planned attachment's path: the error, or absent. Any thread.
std::optional<QString> copyIn(const QString &source, const ChatAttachment &planned);
// A pasted picture stored as PNG, or absent when it cannot be encoded or written.
std::optional<ChatAttachment> importImage(const QImage &image, const QString &folder);

// The attachment with its text and final status (ready or failed); audio
// and video need the speech engine. The tools run through `runner`. Never throws.
QCoro::Task<ChatAttachment> process(ChatAttachment attachment, ProcessRunner runner,
                                    std::shared_ptr<SpeechEngine> speech = {});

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
