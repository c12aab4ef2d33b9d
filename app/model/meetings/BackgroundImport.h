#pragma once

#include "base/Error.h"
#include "net/ProcessRunner.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace doduvadiv {

// The plain text of a document attached to an Ask message: PDF through
// pdftotext, Word and OpenDocument text read from their XML, RTF and old Word
// files through catdoc; blank lines and outer blanks removed. Runs its tools
// as child processes; any thread's event loop.
namespace BackgroundImport {

inline constexpr double toolTimeout = 120; // seconds
// The most a tool may write for one document (pdftotext, unzip -p, catdoc):
// far beyond the text Ask keeps of it, and a bound on what a zip bomb costs.
inline constexpr qint64 maxToolOutputBytes = 16 * 1024 * 1024;
// The start of a plain-text file that is read: room for the characters Ask keeps, in any script.
inline constexpr qint64 maxTextBytes = 1024 * 1024;
inline const QString passwordProtected = QStringLiteral("This PDF is protected by a password");

// A failure to show as its description, with the tool's own words (which
// may name the stored copy's path) for the event log only.
class ReadFailure : public Error {
public:
    ReadFailure(QString description, QString detail) : Error(std::move(description)), m_detail(std::move(detail)) {}
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

// Throws an Error whose description is the text to show. The tools run
// through `runner`, each with its output limited; the text of a document
// larger than that is its start.
QCoro::Task<QString> text(QString path, ProcessRunner runner);

// A tool's path by name (its usual place when it is not on the search path).
QString program(const QString &name);
// Lines trimmed of blanks, empty ones dropped, no-break spaces made spaces.
QString clean(const QString &raw);
// The text of a Word (word/document.xml) or OpenDocument (content.xml) body.
QString wordText(const QByteArray &xml);
QString openDocumentText(const QByteArray &xml);

} // namespace BackgroundImport
} // namespace doduvadiv
