/*
 * Supplies a fixed table of line drawings, keyed by symbol name, as SVG text held in the program
 * itself. It does no drawing or tinting: a caller looks up a name and renders the bytes at
 * whatever size it needs. The drawings share a 24 by 24 view box and a stroke width of 2 with
 * rounded joins, apart from a finer detail in one of them, so a new entry should follow that to
 * look alike beside the others.
 */
#include "widgets/RecipeSymbols.h"

namespace doduvadiv::app {

// Names match exactly, including case and dots. A name that is not in the table gives an empty
// QByteArray from value(), so callers have to allow for that.
const QHash<QString, QByteArray> &recipeSymbols() {
    // Built on the first call and kept until the program ends, which makes the returned reference
    // lasting and later calls cheap; C++ guards this initialisation when several threads arrive at
    // once. If a key were listed twice, QHash would keep the later entry. Each raw string ends at
    // the first closing parenthesis followed by a quote, so that pair must not occur inside an
    // SVG.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("star"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M12 3l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 16.8l-5.4 2.9 1.1-6.1-4.5-4.2 6.1-.8z"/></svg>)"},
        {QStringLiteral("eye"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M2 12s3.5-6.5 10-6.5S22 12 22 12s-3.5 6.5-10 6.5S2 12 2 12z"/><circle cx="12" cy="12" r="3" fill="#000"/></svg>)"},
        {QStringLiteral("person.2.wave.2"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="8" cy="9" r="3"/><circle cx="16" cy="9" r="3"/><path d="M2.5 20c.6-3 2.8-4.8 5.5-4.8s4.9 1.8 5.5 4.8M10.5 20c.6-3 2.8-4.8 5.5-4.8s4.9 1.8 5.5 4.8"/><path d="M5 3.5a6 6 0 0 0-2 3M19 3.5a6 6 0 0 1 2 3"/></svg>)"},
        {QStringLiteral("figure.mind.and.body"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="4.5" r="2"/><path d="M4 10l5 1h6l5-1M12 11v4M12 15l-4 6M12 15l4 6"/><path d="M17.5 2.5l.6 1.4 1.4.6-1.4.6-.6 1.4-.6-1.4-1.4-.6 1.4-.6z" stroke-width="1"/></svg>)"},
        {QStringLiteral("chart.line.uptrend.xyaxis"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 3v18h18"/><path d="M6.5 15.5l4-4.5 3 3 6-7"/></svg>)"},
        {QStringLiteral("chart.bar.doc.horizontal"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M6 2.5h9l4 4v15H6z"/><path d="M9 10h7M9 13.5h4.5M9 17h6"/></svg>)"},
        {QStringLiteral("heart.text.square"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="4"/><path d="M12 12.5s-3.5-2-3.5-4.2A1.9 1.9 0 0 1 12 7.5a1.9 1.9 0 0 1 3.5.8c0 2.2-3.5 4.2-3.5 4.2z"/><path d="M8 16h8"/></svg>)"},
        {QStringLiteral("phone.arrow.up.right"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M5 3.5h3l1.5 4-2 1.5a11 11 0 0 0 7.5 7.5l1.5-2 4 1.5v3a2 2 0 0 1-2 2A17 17 0 0 1 3 5.5a2 2 0 0 1 2-2z"/><path d="M15 9l6-6M16.5 3H21v4.5"/></svg>)"},
    };
    return svgs;
}

} // namespace doduvadiv::app
