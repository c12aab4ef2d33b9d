/*
 * Holds a fixed table from symbol name to SVG source and hands out a reference to it. Nothing is
 * rendered here: the drawings stay as text, and whoever reads the table turns them into pictures.
 * They share one grid and one ink, so they can be scaled and tinted alike. Most are outlines with
 * a 2-unit round-capped stroke, while the warning triangle and the video camera are filled shapes
 * without a stroke.
 */
#include "widgets/ScreenSymbols.h"

namespace doduvadiv::app {

// Returns the same table on every call, by const reference, so callers can look names up without
// copying and can't alter it. Keys match exactly, case and dots included: "clock" is found,
// "Clock" is not, and value() then gives an empty QByteArray rather than an error. QHash has no
// defined order, so nothing may depend on the order of the entries below. If a name is entered
// twice, the later drawing replaces the earlier one without a warning.
const QHash<QString, QByteArray> &screenSymbols() {
    // Built on the first call and kept until the process ends; C++ makes that first construction
    // thread-safe. When adding a drawing, leave room for the stroke, which reaches 1 unit past its
    // path: the circle of radius 9 around 12 covers 2 to 22 of the 24 units. Very short strokes
    // such as "h.5" show as dots because of their round caps. The raw strings end at the first
    // closing parenthesis followed by a double quote, so an attribute like transform="rotate(45)"
    // needs a raw string with its own delimiter.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("arrow.down.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><path d="M12 7.5v9M8 12.5l4 4 4-4"/></svg>)"},
        {QStringLiteral("arrow.right.square"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="M8 12h8M12.5 8.5L16 12l-3.5 3.5"/></svg>)"},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4.5 11a7.5 7.5 0 0 1 13-4.5M19.5 13a7.5 7.5 0 0 1-13 4.5"/><path d="M18 3v4h-4M6 21v-4h4"/></svg>)"},
        {QStringLiteral("arrow.up.right"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M7 17L17 7M9 7h8v8"/></svg>)"},
        {QStringLiteral("arrow.down.right"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M7 7l10 10M17 9v8H9"/></svg>)"},
        {QStringLiteral("bubble.left.and.text.bubble.right"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 4h11v8H8l-3.5 3V12H3z"/><path d="M17 8h4v9h-1.5v3L16 17h-6v-2"/><path d="M6 7h5M6 9.5h3" stroke-width="1.6"/></svg>)"},
        {QStringLiteral("checkmark.square"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="M8 12.5l3 3 5-6"/></svg>)"},
        {QStringLiteral("chevron.right"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M9 5l7 7-7 7"/></svg>)"},
        {QStringLiteral("clock"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/></svg>)"},
        {QStringLiteral("exclamationmark.triangle.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="#000" fill-rule="evenodd" d="M12 2L1 21.5h22zM10.9 9h2.2v6.2h-2.2zM10.9 16.8h2.2v2.2h-2.2z"/></svg>)"},
        {QStringLiteral("gearshape"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="3"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/><circle cx="12" cy="12" r="6.5"/></svg>)"},
        {QStringLiteral("laptopcomputer"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="4.5" y="5" width="15" height="10.5" rx="1.5"/><path d="M2 19h20"/></svg>)"},
        {QStringLiteral("lightbulb"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M9 18h6M10 21h4"/><path d="M8.5 15.5A6.5 6.5 0 1 1 15.5 15.5c-.6.5-1 1.2-1 2h-5c0-.8-.4-1.5-1-2z"/></svg>)"},
        {QStringLiteral("lightbulb.slash"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M9 18h6M10 21h4M8.5 14.5A6 6 0 0 1 12 3a6 6 0 0 1 5.2 9M3 3l18 18"/></svg>)"},
        {QStringLiteral("note.text"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="4" y="3.5" width="16" height="17" rx="2"/><path d="M8 8h8M8 12h8M8 16h5"/></svg>)"},
        {QStringLiteral("person.badge.key"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c.8-3.5 3.3-5.5 6.5-5.5 1.5 0 2.8.4 3.8 1.2"/><circle cx="17.5" cy="14.5" r="2.5"/><path d="M17.5 17v4.5M17.5 19.5h2"/></svg>)"},
        {QStringLiteral("questionmark.folder"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 6.5A1.5 1.5 0 0 1 4.5 5h5l2 2.5h8A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z"/><path d="M10.3 11.5a1.8 1.8 0 1 1 2.5 1.7c-.6.3-.8.7-.8 1.3M12 17v.2"/></svg>)"},
        {QStringLiteral("server.rack"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3.5" y="4" width="17" height="7" rx="1.5"/><rect x="3.5" y="13" width="17" height="7" rx="1.5"/><path d="M7 7.5h.5M7 16.5h.5"/></svg>)"},
        {QStringLiteral("stop.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><rect x="9" y="9" width="6" height="6" rx="1" fill="#000"/></svg>)"},
        {QStringLiteral("tag"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 4.5v7l9 9 8-8-9-9h-7a1 1 0 0 0-1 1z"/><circle cx="8" cy="8.5" r="1.3"/></svg>)"},
        {QStringLiteral("text.alignleft"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4 6h16M4 10h10M4 14h16M4 18h10"/></svg>)"},
        {QStringLiteral("video.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2" y="6" width="13.5" height="12" rx="2.5" fill="#000"/><path d="M16.5 10.5l5.5-3.5v10l-5.5-3.5z" fill="#000"/></svg>)"},
    };
    // The reference stays valid after the return because the table is static; a plain local would
    // be destroyed here.
    return svgs;
}

} // namespace doduvadiv::app
