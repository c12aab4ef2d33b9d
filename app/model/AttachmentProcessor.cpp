/*
 * Takes files and pasted pictures into the attachments folder and later works out the text they
 * carry. An import sorts the file by kind, copies it under a fresh name and returns an attachment
 * marked Processing. That attachment then goes through process(), which reads the copy, not the
 * original, and settles on Ready or Failed. Nothing is kept between calls; the folder and the
 * attachment hold all the state.
 */
#include "model/AttachmentProcessor.h"

#include "base/AppPaths.h"
#include "base/JSON.h"
#include "base/DateStyle.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv::AttachmentProcessor {

namespace {
using Kind = ChatAttachment::Kind;

// Counts descendants too: a source code type that inherits text/plain conforms to text/plain.
bool conforms(const QMimeType &type, const QString &name) { return type.name() == name || type.inherits(name); }

// Text content of a file: UTF-8 when it decodes cleanly, else Latin-1.
struct ReadText {
    // Absent means the read failed and error says why; an empty file gives an empty but present
    // text.
    std::optional<QString> text;
    QString error;
};
ReadText readText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own, so a read that broke off part way shows only
    // here.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    // Stateless makes a sequence cut off at the end count as an error, so such a file is read as
    // Latin-1, which accepts every byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return {text, QString()};
}

QString prefixOf(const QString &uuid) { return uuid.left(8); }
} // namespace

QString directory() {
    const QString dir = AppPaths::supportDirectory() + QStringLiteral("/attachments");
    QDir().mkpath(dir);
    return dir;
}

bool looksLikeText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(sniffBytes);
    // A zero byte is taken as the mark of binary data, and an empty file gives nothing to judge
    // by.
    if (head.isEmpty() || head.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(head);
    return !utf8.hasError();
}

std::optional<Kind> kind(const QString &path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    static const QMimeDatabase database;
    // Only the extension is looked up, under a made-up name, so neither the file's content nor its
    // existence matters here. For "archive.tar.gz" that is "x.gz".
    const QMimeType type =
        extension.isEmpty() ? QMimeType() : database.mimeTypeForFile(QStringLiteral("x.") + extension,
                                                                     QMimeDatabase::MatchExtension);
    // The default type is what the database returns for an extension it doesn't know.
    const bool known = type.isValid() && !type.isDefault();
    if (known) {
        // Tested before the text types, so that SVG, which is XML underneath, counts as an image.
        if (type.name().startsWith(QLatin1String("image/")))
            return Kind::Image;
        if (type.name().startsWith(QLatin1String("audio/")))
            return Kind::Audio;
        if (type.name().startsWith(QLatin1String("video/")))
            return Kind::Video;
        // Must stay ahead of the text test: RTF can inherit text/plain and would otherwise be read
        // as raw markup.
        if (conforms(type, QStringLiteral("application/pdf")) || conforms(type, QStringLiteral("application/rtf")) ||
            conforms(type, QStringLiteral("text/rtf")))
            return Kind::Document;
        if (QStringList{"docx", "doc", "odt", "pages"}.contains(extension))
            return Kind::Document;
        if (conforms(type, QStringLiteral("text/plain")) || type.name().startsWith(QLatin1String("text/")) ||
            conforms(type, QStringLiteral("application/json")) || conforms(type, QStringLiteral("application/xml")) ||
            conforms(type, QStringLiteral("text/csv")))
            return Kind::Text;
    }
    // Reached without a known extension, but also by known types that matched no case above, such
    // as archives.
    if (looksLikeText(path))
        return Kind::Text;
    return std::nullopt;
}

QString imageMediaType(const QByteArray &bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // RIFF is a container shared with other formats; bytes 4 to 7 hold its size, so the format
    // name starts at byte 8. Shorter input just fails the comparison.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

std::optional<ChatAttachment> importFile(const QString &path) {
    // The kind is settled before copying, so a file that is turned down leaves nothing in the
    // folder.
    const std::optional<Kind> found = kind(path);
    // Documents, audio and video are recognised but not read yet.
    if (!found || (*found != Kind::Text && *found != Kind::Image))
        return std::nullopt;
    const QString id = JSON::newUUID();
    const QString name = QFileInfo(path).fileName();
    // The id's first eight characters keep files of the same name apart: id "3f2a9c10-..." and
    // "notes.txt" give "3f2a9c10-notes.txt". QFile::copy does not overwrite, so a clash of both
    // parts makes the import fail.
    const QString destination = directory() + QLatin1Char('/') + prefixOf(id) + QLatin1Char('-') + name;
    if (!QFile::copy(path, destination))
        return std::nullopt;
    ChatAttachment a;
    a.id = id;
    a.name = name;
    a.kind = *found;
    a.path = destination;
    a.status = ChatAttachment::Status::Processing;
    return a;
}

std::optional<ChatAttachment> importImage(const QImage &image) {
    if (image.isNull())
        return std::nullopt;
    const QString id = JSON::newUUID();
    const QString destination = directory() + QLatin1Char('/') + prefixOf(id) + QStringLiteral("-pasted.png");
    if (!image.save(destination, "PNG"))
        return std::nullopt;
    ChatAttachment a;
    a.id = id;
    // A name for display only; the stored file is found through path and has a different name.
    a.name = QStringLiteral("Pasted image ") + DateStyle::shortTime(QDateTime::currentDateTime()) +
             QStringLiteral(".png");
    a.kind = Kind::Image;
    a.path = destination;
    a.status = ChatAttachment::Status::Processing;
    return a;
}

// The attachment is taken by value because the coroutine may outlive the caller's object while it
// waits for the read.
QCoro::Task<ChatAttachment> process(ChatAttachment attachment) {
    ChatAttachment out = attachment;
    switch (attachment.kind) {
    case Kind::Text: {
        // The file is read on the global thread pool, so a large one does not hold up the calling
        // thread.
        QFuture<ReadText> reading = QtConcurrent::run(readText, attachment.path);
        const ReadText read = co_await reading;
        if (!read.text) {
            out.status = ChatAttachment::Status::Failed;
            out.error = read.error;
            co_return out;
        }
        out.text = *read.text;
        break;
    }
    case Kind::Image:
        // No text recognition yet: an image is sent as it is.
        if (!QFileInfo(attachment.path).isFile()) {
            out.status = ChatAttachment::Status::Failed;
            out.error = QStringLiteral("The image is gone");
            co_return out;
        }
        // Left empty on purpose; the check for missing text at the end makes an exception for
        // images.
        out.text.clear();
        break;
    // importFile() never produces these kinds, but an attachment built elsewhere may carry one.
    case Kind::Document:
    case Kind::Audio:
    case Kind::Video:
        out.status = ChatAttachment::Status::Failed;
        out.error = QStringLiteral("Doduvadiv can't read this kind of file yet");
        co_return out;
    }
    out.status = ChatAttachment::Status::Ready;
    // Clears an error left from an earlier attempt.
    out.error.reset();
    // Takes Ready back when a text file had no characters at all. Text made only of spaces still
    // passes.
    if (out.text.isEmpty() && out.kind != Kind::Image) {
        out.status = ChatAttachment::Status::Failed;
        out.error = noTextFound;
    }
    co_return out;
}

} // namespace doduvadiv::AttachmentProcessor
