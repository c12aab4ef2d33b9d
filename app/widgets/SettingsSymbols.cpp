/*
 * Hands out one table that maps a symbol name to the SVG source of its picture. Each picture is
 * drawn in black only, so its shape and opacity are what count and another colour can take the
 * place of the black. The table is built on the first call and stays until the program ends, so
 * the returned reference may be kept. Nothing is parsed or drawn here.
 */
#include "widgets/SettingsSymbols.h"

namespace doduvadiv::app {

const QHash<QString, QByteArray> &settingsSymbols() {
    // A key listed twice keeps the later picture, since QHash replaces on insert. Each SVG is a
    // raw literal that ends at the first closing bracket followed by a double quote, so an
    // attribute ending that way, such as transform="rotate(45)", needs a custom delimiter. Outline
    // pictures set fill to none on the root, which is why the dot of info.circle brings its own
    // fill. The filled cross uses the even-odd rule: a point inside it lies within two outlines,
    // an even count, and stays clear.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("person.crop.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9.5"/><circle cx="12" cy="10" r="3.5"/><path d="M5.8 19c1.2-2.6 3.4-4 6.2-4s5 1.4 6.2 4"/></svg>)"},
        {QStringLiteral("character.book.closed"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M5 4.5A1.5 1.5 0 0 1 6.5 3H19v15H6.5A1.5 1.5 0 0 0 5 19.5z"/><path d="M5 19.5A1.5 1.5 0 0 0 6.5 21H19v-3"/><path d="M9.5 14l2.5-7 2.5 7M10.4 11.6h3.2" stroke-width="1.6"/></svg>)"},
        {QStringLiteral("info.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9.5"/><path d="M12 11v6"/><circle cx="12" cy="7.5" r="1.2" fill="#000" stroke="none"/></svg>)"},
        {QStringLiteral("xmark.circle.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="#000" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zm-3.3 5.3a1 1 0 0 0-1.4 1.4L10.6 12l-3.3 3.3a1 1 0 1 0 1.4 1.4l3.3-3.3 3.3 3.3a1 1 0 0 0 1.4-1.4L13.4 12l3.3-3.3a1 1 0 0 0-1.4-1.4L12 10.6z"/></svg>)"},
        {QStringLiteral("bell.slash"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M6 17V11a6 6 0 0 1 9.5-4.9M18 11v6h2M4 17h11M10 20.5a2.2 2.2 0 0 0 4 0M3 3l18 18"/></svg>)"},
        {QStringLiteral("arrow.counterclockwise"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4 9.5"/><path d="M4 4v5.5h5.5"/></svg>)"},
        {QStringLiteral("bubble.left.and.bubble.right"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 4h11a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1H8l-3.5 3v-3H3a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1z"/><path d="M18 8h3a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1h-1.5v3L16 16h-5a1 1 0 0 1-1-1v-1"/></svg>)"},
        {QStringLiteral("envelope"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="2.5" y="5" width="19" height="14" rx="2"/><path d="M3 6.5l9 6.5 9-6.5"/></svg>)"},
    };
    return svgs;
}

} // namespace doduvadiv::app
