#pragma once

#include "records/ChatAttachment.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <optional>

namespace doduvadiv {

// Files attached to an Ask message: copied into the workspace's
// "attachments" folder, sorted into kinds, and turned into the text the
// prompt carries. Text files and images are taken; the other kinds are
// recognised but not yet read, so they are not taken. Stateless; the
// imports run on the main thread, processing reads on the thread pool.
namespace AttachmentProcessor {

inline constexpr qint64 sniffBytes = 4096;
inline const QString noTextFound = QStringLiteral("No text found");

// The attachments folder of the active workspace, created on every call.
QString directory();

// The kind of a file from its extension, or a sniff of its first bytes
// when the extension says nothing; absent when it is no kind we know.
std::optional<ChatAttachment::Kind> kind(const QString &path);
// Not empty, no zero byte, and valid UTF-8 in the first 4096 bytes.
bool looksLikeText(const QString &path);
// The file's media type from its first bytes (PNG, JPEG, GIF, WebP), else "image/jpeg".
QString imageMediaType(const QByteArray &bytes);

// A copy in the attachments folder as a new attachment (processing), or
// absent when the kind is not taken or the copy fails.
std::optional<ChatAttachment> importFile(const QString &path);
// A pasted picture stored as PNG, or absent when it cannot be encoded or written.
std::optional<ChatAttachment> importImage(const QImage &image);

// The attachment with its text and final status (ready or failed). Never throws.
QCoro::Task<ChatAttachment> process(ChatAttachment attachment);

} // namespace AttachmentProcessor
} // namespace doduvadiv
