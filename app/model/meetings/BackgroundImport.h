#pragma once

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

// Throws an Error whose description is the text to show. The tools run through `runner`.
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
