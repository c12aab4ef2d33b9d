/*
 * Holds a fixed table from symbol name to SVG source, built on the first call and handed out by
 * reference from then on.
 */
#include "widgets/ArchiveSymbols.h"

namespace doduvadiv::app {

const QHash<QString, QByteArray> &archiveSymbols() {
    // A function-local static is initialised once, even with several threads calling. Names must
    // be unique, since a later entry replaces an earlier one of the same name. In these raw
    // strings a closing parenthesis followed by a double quote ends the literal, so a picture must
    // not contain that pair.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("doc.richtext"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M6 2.5h8l5 5V20a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 5 20V4A1.5 1.5 0 0 1 6.5 2.5z"/><path d="M14 2.5V7.5h5M8.5 12h7M8.5 15.5h7M8.5 19h4"/></svg>)"},
        {QStringLiteral("rectangle.on.rectangle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><rect x="7" y="8" width="15" height="11" rx="2"/><path d="M4 15.5A2 2 0 0 1 2 13.5V6a2 2 0 0 1 2-2h11.5a2 2 0 0 1 2 2"/></svg>)"},
        {QStringLiteral("square.and.arrow.up"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M8.5 10H6a1.5 1.5 0 0 0-1.5 1.5v9A1.5 1.5 0 0 0 6 22h12a1.5 1.5 0 0 0 1.5-1.5v-9A1.5 1.5 0 0 0 18 10h-2.5M12 15V2M8 6l4-4 4 4"/></svg>)"},
        {QStringLiteral("pencil"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M16.5 3.5l4 4L8 20l-5 1 1-5z"/><path d="M14 6l4 4"/></svg>)"},
    };
    // The reference stays valid until the statics are destroyed at program exit.
    return svgs;
}

} // namespace doduvadiv::app
