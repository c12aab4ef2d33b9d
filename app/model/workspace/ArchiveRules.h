#pragma once

#include "agent/Canvas.h"
#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

namespace doduvadiv {

// What the Artifacts screens decide without drawing: which artifacts the list
// shows, how the arrow keys and a focus request move the selection, where an
// artifact came from, its header texts, the names of its exported copies and
// what a canvas page may reach. Pure; any thread.
namespace ArchiveRules {

// ---- the list ----
// Whether the list shows the artifact under the space filter and the search
// (untrimmed; title or Markdown, case-insensitive).
bool listed(const ArchiveItem &item, const std::optional<QString> &space, const QString &search);
// The artifacts the list shows, in the archive's order.
std::vector<ArchiveItem> items(const std::vector<ArchiveItem> &archive, const std::optional<QString> &space,
                               const QString &search);
// The selection after an arrow key over the listed ids; none when the key is
// not used (an empty list). Stops at both ends.
std::optional<QString> step(const QStringList &listed, const std::optional<QString> &selection, int delta);

// What the screen does for the artifact another screen asked it to show.
struct Focus {
    std::optional<QString> selection;
    bool clearSearch = false;
    bool clearSpace = false;    // turn the window's space filter off
    bool clearRequest = false;  // set the model's focus request back to none
    bool operator==(const Focus &) const = default;
};
Focus focus(const std::optional<QString> &request, const std::vector<ArchiveItem> &archive,
            const std::optional<QString> &space, const std::optional<QString> &selection,
            const std::optional<QString> &firstListed);

// "Artifacts", or "Artifacts · <space>" when the filter names a space.
QString pageTitle(const std::optional<QString> &spaceName);
QString kindSymbol(ArchiveItem::Kind kind);

// ---- the detail ----
// What the source search looks through: request, Markdown and page.
QString sourceText(const ArchiveItem &item);
// The index in `meetings` of the meeting the artifact came from: its first
// meeting id when loaded, else the latest-started meeting whose title (8
// characters or more) occurs in the artifact's text.
std::optional<size_t> source(const ArchiveItem &item, const std::vector<MeetingRecord> &meetings);
// The text search alone, on a case-folded text and the meetings' case-folded titles.
std::optional<size_t> sourceByTitle(const QString &foldedText, const std::vector<MeetingRecord> &meetings,
                                    const QStringList &foldedTitles);
QString created(const QDateTime &createdAt);
// The artifact's own space, else its source meeting's.
std::optional<QString> spaceOf(const ArchiveItem &item, const MeetingRecord *source);
// The header parts a canvas page shows.
QList<Canvas::MetaPart> canvasMeta(const QString &created, const MeetingRecord *source,
                                   const std::optional<QString> &spaceName);
// The Markdown without a leading first-level heading (the title row shows it).
QString withoutTitle(const QString &markdown);

// ---- export ----
// The artifact as one web page: a canvas's sealed page, else its Markdown laid out.
QString html(const ArchiveItem &item);
// The suggested file name: the title with "/" as "-", then "." and the extension.
QString exportName(const QString &title, const QString &extension);
QString exportContent(const ArchiveItem &item, const QString &extension);
// "<first 8 of the id>.html".
QString browserCopyName(const QString &id);

// ---- canvas pages ----
struct CanvasLink {
    enum class Kind { Nothing, Meeting, Web };
    Kind kind = Kind::Nothing;
    QString meetingID; // upper-case, for a meeting link
    bool operator==(const CanvasLink &) const = default;
};
// A link a canvas page asked to follow: the app's meeting links open the
// meeting, web links the browser; everything else (mailto included) nothing.
CanvasLink canvasLink(const QUrl &url);
// Posted pages of more than 1,999,999 characters are dropped.
inline constexpr qsizetype maximumPostCharacters = 1'999'999;
bool acceptsPost(const QString &page);

// ---- the new document sheet ----
bool canCreate(const QString &request);
QStringList examples(ArchiveItem::Kind kind);
QString explanation(bool inSpace);

} // namespace ArchiveRules

} // namespace doduvadiv
