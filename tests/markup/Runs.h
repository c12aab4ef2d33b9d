#pragma once

#include "markup/TextRun.h"

#include <QList>
#include <QTest>

// Runs as the markup tests write them, and how they print when a comparison
// fails:
// [text|flags ->link], flags B bold, I italic, S struck, C code.
Q_DECLARE_METATYPE(QList<doduvadiv::TextRun>)

namespace QTest {
template <> inline char *toString(const QList<doduvadiv::TextRun> &runs) {
    QString out;
    for (const doduvadiv::TextRun &r : runs) {
        out += u'[' + r.text + u'|';
        if (r.bold) out += u'B';
        if (r.italic) out += u'I';
        if (r.strike) out += u'S';
        if (r.code) out += u'C';
        if (!r.link.isEmpty()) out += QStringLiteral(" ->") + r.link;
        out += u']';
    }
    return qstrdup(out.toUtf8().constData());
}
} // namespace QTest

namespace doduvadiv::test {
inline TextRun plain(const QString &t) { return {.text = t}; }
inline TextRun bold(const QString &t) { return {.text = t, .bold = true}; }
inline TextRun italic(const QString &t) { return {.text = t, .italic = true}; }
inline TextRun strike(const QString &t) { return {.text = t, .strike = true}; }
inline TextRun code(const QString &t) { return {.text = t, .code = true}; }
inline TextRun linkTo(const QString &t, const QString &to) { return {.text = t, .link = to}; }
} // namespace doduvadiv::test
