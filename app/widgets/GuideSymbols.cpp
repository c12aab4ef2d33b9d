/*
 * Maps a symbol's name to the bytes of its SVG drawing in one table that is filled once and then
 * shared by reference.
 */
#include "widgets/GuideSymbols.h"

namespace doduvadiv::app {

const QHash<QString, QByteArray> &guideSymbols() {
    // Built on the first call and kept until the program exits, so the returned reference does not
    // dangle.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("book.closed.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6.5 2.5H19a1 1 0 0 1 1 1V17a1 1 0 0 1-1 1H6.5a1.5 1.5 0 0 0 0 3H19a1 1 0 0 1 0 1.5H6.5A3 3 0 0 1 3.5 19.5V5.5a3 3 0 0 1 3-3z" fill="#000"/><path d="M8 6.5h8" stroke="#fff" stroke-width="1.6" stroke-linecap="round"/></svg>)"},
        {QStringLiteral("book.pages"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M6 3h10l3 3v15H6a1.5 1.5 0 0 1-1.5-1.5v-15A1.5 1.5 0 0 1 6 3z"/><path d="M16 3v3h3M8 9.5h8M8 13h8M8 16.5h5"/></svg>)"},
    };
    return svgs;
}

} // namespace doduvadiv::app
