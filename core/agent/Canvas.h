#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace doduvadiv {

struct UserProfile;

// Interactive single-page HTML documents made from Ask answers: whether an
// answer is worth one, the prompt that asks a model for it, reading it out of
// the reply, and the three forms of a page: clean for storage (`strip`), sealed
// for export (`sealed`) and prepared for display with our look, a metadata
// line and the script that saves ticks back into the page (`prepared`).
// Stored pages never hold our additions: they are added on every showing and
// removed from every page that comes back. Pure; any thread.
class Canvas {
public:
    Canvas() = delete;

    // One piece of the line shown under the page's first heading.
    struct MetaPart {
        QString text;
        std::optional<QString> link; // absent: plain text

        bool operator==(const MetaPart &) const = default;
    };

    // The page's security policy: the doctype, then this element, at the very start.
    static const QString &contentSecurityPolicy();
    // The first 41 characters of the save script, by which stored copies are found.
    static const QString &saveScriptOpening();

    static bool worthOffering(const QString &answer);
    static QString prompt(const QString &content, const QString &question, const UserProfile &profile);
    // The page in the reply, from its doctype (or html tag) to its last closing
    // html tag, in the reply's own letter case; absent when there is none.
    static std::optional<QString> extractHTML(const QString &reply);
    // The first non-empty title or h1 text, at most 80 characters; else the fallback.
    static QString title(const QString &html, const QString &fallback);

    // Without our policy, inserted elements and save scripts.
    static QString strip(const QString &html);
    // Stripped, behind the doctype and the policy: the page for export.
    static QString sealed(const QString &html);
    // Sealed, plus the theme style, the metadata script and the save script.
    // The scripts go last in the body. The style goes first in the body when
    // no sheet of the page's own follows it there, so the sheets keep their
    // order and the engine styles and lays out the page once, not again when
    // a late sheet arrives (seconds on a page of megabytes); else beside the scripts.
    static QString prepared(const QString &html, const QList<MetaPart> &meta);
    // Where `prepared` puts the theme style in a sealed page: just inside the
    // body's opening tag, or -1 for "beside the scripts".
    static qsizetype themeStyleAt(const QString &page);
    // The script element that adds the metadata line and the layout keys.
    static QString themeScript(const QList<MetaPart> &meta);

    // Shown with each canvas; part of `prepared`.
    static const QString &themeStyle();
    static const QString &saveScript();
};

} // namespace doduvadiv
