/*
 * Holds a fixed table from symbol name to a complete SVG document. The entries give just the inner
 * shapes, and a helper wraps them in a common root element that sets the grid, the stroke and the
 * round line ends. The table is built on the first call and shared by later ones.
 */
#include "widgets/TaskSymbols.h"

namespace doduvadiv::app {

namespace {
// Outline symbols share one stroke; filled ones draw with fill="#000".
QByteArray outline(const char *body) {
    // Shapes inherit `fill="none"` and the 2-unit black stroke from the root, and an attribute on
    // a shape overrides it. So "flag.fill" fills just its cloth, and "circle.fill" turns the
    // stroke off to stay 12 units wide instead of 14.
    return QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" )"
                             R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)") +
           body + QByteArrayLiteral("</svg>");
}
} // namespace

const QHash<QString, QByteArray> &taskSymbols() {
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("plus"), outline(R"(<path d="M12 5v14M5 12h14"/>)")},
        {QStringLiteral("plus.circle"), outline(R"(<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>)")},
        {QStringLiteral("flag"), outline(R"(<path d="M5 21V4M5 4h11l-2 4 2 4H5"/>)")},
        {QStringLiteral("flag.fill"), outline(R"(<path d="M5 21V4"/><path d="M5 4h11l-2 4 2 4H5z" fill="#000"/>)")},
        {QStringLiteral("calendar"),
         outline(R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)")},
        {QStringLiteral("rectangle.stack"),
         outline(R"(<rect x="3.5" y="9" width="17" height="11.5" rx="2"/><path d="M6 6h12M8.5 3h7"/>)")},
        {QStringLiteral("exclamationmark.circle"), outline(R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5M12 16.5v.1"/>)")},
        {QStringLiteral("checklist"),
         outline(R"(<path d="M3.5 6.5l1.5 1.5 3-3M3.5 13.5l1.5 1.5 3-3M11 7h9.5M11 14h9.5M11 19.5h9.5M4 19.5h3"/>)")},
        {QStringLiteral("archivebox"),
         outline(R"(<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M4.5 9v10a1.5 1.5 0 0 0 1.5 1.5h12a1.5 1.5 0 0 0 1.5-1.5V9M10 13h4"/>)")},
        {QStringLiteral("folder"), outline(R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)")},
        {QStringLiteral("circle.fill"), outline(R"(<circle cx="12" cy="12" r="6" fill="#000" stroke="none"/>)")},
        {QStringLiteral("trash"),
         outline(R"(<path d="M4 7h16M9.5 7V4.5h5V7M6 7l1 13.5h10L18 7M10 11v6M14 11v6"/>)")},
        {QStringLiteral("bolt.fill"), outline(R"(<path d="M13.5 2.5L5 13.5h6l-1 8 8.5-11h-6z" fill="#000"/>)")},
        {QStringLiteral("person.wave.2"),
         outline(R"(<circle cx="12" cy="8" r="3.5"/><path d="M6 20.5c.7-3.5 3-5.5 6-5.5s5.3 2 6 5.5M3 5.5c-.8 1.6-.8 3.4 0 5M21 5.5c.8 1.6.8 3.4 0 5"/>)")},
        {QStringLiteral("square.dashed"),
         outline(R"(<rect x="4" y="4" width="16" height="16" rx="2.5" stroke-dasharray="3 2.5"/>)")},
        {QStringLiteral("arrow.clockwise"), outline(R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3M19.5 4v4.5H15"/>)")},
    };
    return svgs;
}

} // namespace doduvadiv::app
