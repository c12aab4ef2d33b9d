/*
 * Extracts plain text from a document, choosing the reader by file extension. For PDF, Word,
 * OpenDocument and RTF files, text first awaits a command-line tool; plain text files are read
 * directly. Each branch then leaves a `reading` closure that parses where needed and cleans, and a
 * background pool runs it. Failures reach the caller as exceptions: ReadFailure keeps a tool's
 * words apart from the message to show, and a document with no text left after cleaning is an
 * error too.
 */
#include "model/meetings/BackgroundImport.h"

#include "base/Error.h"
#include "base/RegularFile.h"
#include "base/ThreadPools.h"
#include "net/LLMError.h"
#include "net/ProcessRunner.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace doduvadiv::BackgroundImport {

namespace {
// A tool's standard output, at most maxToolOutputBytes of it; its standard error only in the failure.
QCoro::Task<QString> output(ProcessRunner runner, QString tool, QStringList arguments) {
    // Runs the tool under the shared time and output limits. The line callback does nothing
    // because the whole output is taken from the awaited result.
    auto running = runner.withOutputLimit(maxToolOutputBytes)
                       .stream(program(tool), std::move(arguments), {}, toolTimeout, [](QString) {});
    co_return co_await std::move(running);
}

// What a failed tool said, on one line and short, for the event log.
QString said(const Error &e) {
    const auto *failed = dynamic_cast<const LLMError *>(&e);
    // An LLMError's payload is preferred when it holds more than blanks; otherwise the error's own
    // description is used. simplified() then folds line breaks into single spaces.
    const QString words = (failed && !failed->payload().trimmed().isEmpty() ? failed->payload() : e.description());
    return words.simplified().left(500);
}

// Unpacks one member of a zip archive to standard output with unzip -p, so nothing is written to
// disk. The output arrives as a QString and is turned back into UTF-8 bytes for the XML reader.
QCoro::Task<QByteArray> zipMember(ProcessRunner runner, QString path, QString member) {
    QString text;
    try {
        auto reading = output(runner, QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
        text = co_await std::move(reading);
    } catch (const Error &e) {
        throw ReadFailure(QStringLiteral("Couldn't read ") + QFileInfo(path).fileName(), said(e));
    }
    co_return text.toUtf8();
}

// Covers tabs and Unicode space separators, but not line breaks, which clean has already split on.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }
} // namespace

QString program(const QString &name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStringLiteral("/usr/bin/") + name : found;
}

QString clean(const QString &raw) {
    QString text = raw;
    // No-break spaces become plain ones first, so those inside a line are changed as well as those
    // at its ends.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    // Besides newline and carriage return, this splits on vertical tab, form feed, next line, and
    // the Unicode line and paragraph separators. A CR LF pair yields an empty piece between the
    // two, which is dropped below like other empty lines.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList kept;
    for (const QString &line : text.split(breaks)) {
        // Narrows the range [from, to) from both ends. For " ab " it goes from 0..4 to 1..3, so
        // mid(1, 2) keeps "ab"; a line of blanks ends with from equal to to and is dropped.
        qsizetype from = 0;
        qsizetype to = line.size();
        while (from < to && isBlank(line.at(from)))
            ++from;
        while (to > from && isBlank(line.at(to - 1)))
            --to;
        if (to > from)
            kept.append(line.mid(from, to - from));
    }
    return kept.join(QLatin1Char('\n'));
}

QString wordText(const QByteArray &xml) {
    QXmlStreamReader reader(xml);
    QString out;
    // atEnd() is also true after a parse error, so malformed XML ends the loop and the text
    // gathered so far is returned.
    while (!reader.atEnd()) {
        reader.readNext();
        // name() is the local name without its prefix, so "w:t" is matched as "t".
        const QStringView name = reader.name();
        if (reader.isStartElement()) {
            if (name == QLatin1String("t"))
                out += reader.readElementText();
            else if (name == QLatin1String("tab"))
                out += QLatin1Char('\t');
            else if (name == QLatin1String("br") || name == QLatin1String("cr"))
                out += QLatin1Char('\n');
        } else if (reader.isEndElement() && name == QLatin1String("p")) {
            // The end of a paragraph becomes a line break, which keeps neighbouring paragraphs
            // from running together.
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QString openDocumentText(const QByteArray &xml) {
    QXmlStreamReader reader(xml);
    QString out;
    // Counts open body elements, so character data before or after the body, such as text in style
    // definitions, is left out.
    int inBody = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const QStringView name = reader.name();
        // OpenDocument writes runs of spaces as an "s" element with a count. text:c="3" adds three
        // spaces; without the attribute toInt() gives 0 and qMax raises it to one.
        if (reader.isStartElement()) {
            if (name == QLatin1String("body"))
                ++inBody;
            else if (name == QLatin1String("s"))
                out += QString(qMax(1, reader.attributes().value(QLatin1String("text:c")).toInt()), QLatin1Char(' '));
            else if (name == QLatin1String("tab"))
                out += QLatin1Char('\t');
            else if (name == QLatin1String("line-break"))
                out += QLatin1Char('\n');
        } else if (reader.isEndElement()) {
            if (name == QLatin1String("body"))
                --inBody;
            else if (name == QLatin1String("p") || name == QLatin1String("h"))
                out += QLatin1Char('\n');
        } else if (reader.isCharacters() && inBody > 0) {
            out += reader.text();
        }
    }
    return out;
}

QCoro::Task<QString> text(QString path, ProcessRunner runner) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Lower-casing makes "Report.PDF" take the PDF branch; suffix() is the part after the last
    // dot.
    const QString extension = info.suffix().toLower();
    // Reading, parsing and cleaning a long document take longer than a frame: on the pool.
    struct Read {
        QString text;
        std::optional<QString> error;
    };
    // Filled by exactly one branch below, or the function throws before using it.
    std::function<Read()> reading;
    if (extension == QLatin1String("pdf")) {
        QString raw;
        try {
            // Not quiet: its complaint tells a locked PDF from a broken one.
            auto running = output(runner, QStringLiteral("pdftotext"),
                                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
            raw = co_await std::move(running);
        } catch (const Error &e) {
            const QString words = said(e);
            // pdftotext's own message is the sign of a locked file, so this depends on its
            // wording; other failures get the general text.
            if (words.contains(QLatin1String("Incorrect password")))
                throw ReadFailure(passwordProtected, words);
            throw ReadFailure(QStringLiteral("Couldn't open the PDF"), words);
        }
        // Captured by value, since the closure runs on a pool thread.
        reading = [raw] { return Read{clean(raw), std::nullopt}; };
    } else if (extension == QLatin1String("txt") || extension == QLatin1String("md") ||
               extension == QLatin1String("markdown")) {
        reading = [path] {
            // Reads at most maxTextBytes, so a longer file yields its start. A failure travels
            // back in Read::error and is thrown by the coroutine after the wait.
            const RegularFileRead file = readRegularFileStart(path, maxTextBytes);
            if (file.status != RegularFileRead::Status::Ok)
                return Read{QString(), file.status == RegularFileRead::Status::Missing
                                           ? QStringLiteral("Couldn't read ") + QFileInfo(path).fileName()
                                           : file.error};
            return Read{clean(QString::fromUtf8(file.bytes)), std::nullopt};
        };
    } else if (extension == QLatin1String("docx")) {
        auto running = zipMember(runner, path, QStringLiteral("word/document.xml"));
        const QByteArray xml = co_await std::move(running);
        reading = [xml] { return Read{clean(wordText(xml)), std::nullopt}; };
    } else if (extension == QLatin1String("odt")) {
        auto running = zipMember(runner, path, QStringLiteral("content.xml"));
        const QByteArray xml = co_await std::move(running);
        reading = [xml] { return Read{clean(openDocumentText(xml)), std::nullopt}; };
    } else if (extension == QLatin1String("rtf") || extension == QLatin1String("doc")) {
        QString raw;
        try {
            auto running = output(runner, QStringLiteral("catdoc"),
                                  {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w"), path});
            raw = co_await std::move(running);
        } catch (const Error &e) {
            throw ReadFailure(QStringLiteral("Couldn't read ") + name, said(e));
        }
        reading = [raw] { return Read{clean(raw), std::nullopt}; };
    } else {
        // Pages and rich text bundles have no reader on this system.
        throw Error(QStringLiteral("Couldn't read ") + name + QStringLiteral(": this kind of document can't be read here"));
    }
    QFuture<Read> done = QtConcurrent::run(&ThreadPools::background(), std::move(reading));
    const Read read = co_await done;
    if (read.error)
        throw Error(*read.error);
    // Tested after cleaning, so a document of nothing but blanks and page breaks counts as having
    // no text.
    if (read.text.isEmpty())
        throw Error(QStringLiteral("No text found in ") + name);
    co_return read.text;
}

} // namespace doduvadiv::BackgroundImport
