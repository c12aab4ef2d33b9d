/*
 * Holds another fixed table from symbol name to SVG source, in outline and filled drawings. The
 * table is made on the first call and the same object is returned by reference each time, so a
 * lookup costs no copying or rebuilding.
 */
#include "widgets/AskSymbols.h"

namespace doduvadiv::app {

// The keys are matched as exact strings, dots included: "hand.thumbsdown" and
// "hand.thumbsdown.fill" are separate entries, and neither stands in for the other.
const QHash<QString, QByteArray> &askSymbols() {
    // Outline pictures set fill="none" on the root element, while the two .fill entries fill each
    // path instead and keep the stroke, so both kinds have the same outer size. The two
    // thumbs-down entries share their path data, so a change to one shape belongs in the other as
    // well, or the thumb shifts when one replaces the other. The thumbs-up is that shape flipped
    // top to bottom, y becoming 24 - y: its edge at 10 is the other's edge at 14.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("square.and.pencil"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M11 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-5"/><path d="M17.5 3.5l3 3L12 15l-4 1 1-4z"/></svg>)"},
        {QStringLiteral("paperclip"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M20 11.5l-8.2 8.2a5 5 0 0 1-7.1-7.1l8.5-8.5a3.4 3.4 0 0 1 4.8 4.8l-8.5 8.5a1.7 1.7 0 0 1-2.4-2.4L15 7.2"/></svg>)"},
        {QStringLiteral("bubble.left"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M12 4c5 0 9 3.1 9 7s-4 7-9 7c-1 0-2-.1-2.9-.4L4 20l1.4-3.8C3.9 14.9 3 13.1 3 11c0-3.9 4-7 9-7z"/></svg>)"},
        {QStringLiteral("photo"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="4" width="18" height="16" rx="2.5"/><circle cx="8.5" cy="9.5" r="1.5"/><path d="M21 16l-5-5-9 9"/></svg>)"},
        {QStringLiteral("hand.thumbsup.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M7 10v11H4V10z" fill="#000"/><path d="M7 10l4-7c1.5 0 2.5 1 2.3 2.6L13 9h6a2 2 0 0 1 2 2.3l-1.3 7.5A2.5 2.5 0 0 1 17.2 21H7z" fill="#000"/></svg>)"},
        {QStringLiteral("hand.thumbsdown"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M7 14V3H4v11z"/><path d="M7 14l4 7c1.5 0 2.5-1 2.3-2.6L13 15h6a2 2 0 0 0 2-2.3l-1.3-7.5A2.5 2.5 0 0 0 17.2 3H7z"/></svg>)"},
        {QStringLiteral("hand.thumbsdown.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M7 14V3H4v11z" fill="#000"/><path d="M7 14l4 7c1.5 0 2.5-1 2.3-2.6L13 15h6a2 2 0 0 0 2-2.3l-1.3-7.5A2.5 2.5 0 0 0 17.2 3H7z" fill="#000"/></svg>)"},
        {QStringLiteral("link"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M10 14a4.5 4.5 0 0 0 6.4 0l3.2-3.2a4.5 4.5 0 0 0-6.4-6.4L12 5.6"/><path d="M14 10a4.5 4.5 0 0 0-6.4 0l-3.2 3.2a4.5 4.5 0 0 0 6.4 6.4l1.2-1.2"/></svg>)"},
        {QStringLiteral("checklist"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 6l1.5 1.5L7 5M3 13l1.5 1.5L7 12M3 20l1.5 1.5L7 19M11 6h10M11 13h10M11 20h10"/></svg>)"},
        {QStringLiteral("doc.plaintext"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M6 3h8l5 5v12a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path d="M14 3v5h5M8.5 12h7M8.5 15h7M8.5 18h5"/></svg>)"},
        {QStringLiteral("film"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><rect x="3" y="4" width="18" height="16" rx="2"/><path d="M7 4v16M17 4v16M3 9h4M3 15h4M17 9h4M17 15h4"/></svg>)"},
    };
    // Callers get a const view of the shared table; a table that merges it with others has to copy
    // the entries.
    return svgs;
}

} // namespace doduvadiv::app
