/*
 * Holds a table of SVG pictures keyed by symbol name and hands it out by reference. The keys
 * include the names HomeTaskRow::symbol returns for the task statuses, so renaming one of those
 * here needs the same change there.
 */
#include "widgets/HomeSymbols.h"

namespace doduvadiv::app {

const QHash<QString, QByteArray> &homeSymbols() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. A key listed twice would keep only its later picture. The raw strings end at the first
    // closing parenthesis followed by a quote, so a picture must not contain that pair. Outlined
    // circles have radius 9 and a stroke of 2, reaching from 2 to 22 on the grid, the same extent
    // as the filled disc of radius 10.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2"><circle cx="12" cy="12" r="9"/></svg>)"},
        {QStringLiteral("circle.lefthalf.filled"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2"><circle cx="12" cy="12" r="9"/><path d="M12 3a9 9 0 0 0 0 18z" fill="#000"/></svg>)"},
        {QStringLiteral("eye.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><path d="M6.5 12s2-3.5 5.5-3.5 5.5 3.5 5.5 3.5-2 3.5-5.5 3.5S6.5 12 6.5 12z" stroke-width="1.6"/><circle cx="12" cy="12" r="1.5" fill="#000" stroke="none"/></svg>)"},
        {QStringLiteral("checkmark.circle.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10" fill="#000"/><path d="M7.5 12.5l3 3 6-6.5" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
        {QStringLiteral("arrow.up"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"><path d="M12 20V5M5.5 11.5L12 5l6.5 6.5"/></svg>)"},
        {QStringLiteral("arrow.up.forward.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><path d="M9 15l6-6M10 9h5v5"/></svg>)"},
        {QStringLiteral("brain"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M12 5.5a3 3 0 0 0-5.6-1.3A3 3 0 0 0 4 8a3 3 0 0 0-.5 5 3.2 3.2 0 0 0 2 4.5A3 3 0 0 0 12 19z"/><path d="M12 5.5a3 3 0 0 1 5.6-1.3A3 3 0 0 1 20 8a3 3 0 0 1 .5 5 3.2 3.2 0 0 1-2 4.5A3 3 0 0 1 12 19z"/><path d="M12 5.5V19"/></svg>)"},
    };
    return svgs;
}

} // namespace doduvadiv::app
