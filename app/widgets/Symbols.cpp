/*
 * Turns symbol names into tinted pixmaps and icons. A name is first looked for among the bundled
 * SVG drawings and, failing that, mapped to a freedesktop name and taken from the desktop's icon
 * theme. Both routes end in the same tinting step and the shared PixmapCache, while icon() builds
 * on pixmap() at several sizes and keeps its results in a table of its own. The keys of both
 * stores carry everything a picture depends on, so a new input to the drawing has to go into the
 * keys too.
 */
#include "widgets/Symbols.h"

#include "widgets/ArchiveSymbols.h"
#include "widgets/AskSymbols.h"
#include "widgets/CardSymbols.h"
#include "widgets/GuideSymbols.h"
#include "widgets/HomeSymbols.h"
#include "widgets/RecipeSymbols.h"
#include "widgets/ScreenSymbols.h"
#include "widgets/SettingsSymbols.h"
#include "widgets/TaskSymbols.h"
#include "widgets/paint/PixmapCache.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace doduvadiv::app {

namespace {

// Drawn in black on a 24-unit grid; the tint replaces the colour.
const QHash<QString, QByteArray> &shellSymbols() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A new drawing needs a square viewBox to keep its proportions, because pixmap()
    // stretches it over a square picture.
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("doc.on.doc"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><rect x="8" y="8" width="12" height="13" rx="2"/><path d="M16 8V5a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h2"/></svg>)"},
        {QStringLiteral("checkmark"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"><path d="M4 12.5l5 5L20 6.5"/></svg>)"},
        {QStringLiteral("text.bubble"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M4 5h16v11H10l-5 4v-4H4z"/><path d="M8 9h8M8 12h5" stroke-linecap="round"/></svg>)"},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M7 7l-5 5 5 5M17 7l5 5-5 5M14 4l-4 16"/></svg>)"},
        {QStringLiteral("exclamationmark.triangle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M12 3L2 21h20z"/><path d="M12 10v5M12 18v.5" stroke-linecap="round"/></svg>)"},
        {QStringLiteral("square.grid.2x2"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="7.5" height="7.5" rx="1.5"/><rect x="13.5" y="3" width="7.5" height="7.5" rx="1.5"/><rect x="3" y="13.5" width="7.5" height="7.5" rx="1.5"/><rect x="13.5" y="13.5" width="7.5" height="7.5" rx="1.5"/></svg>)"},
        {QStringLiteral("waveform"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 10v4M7 6v12M11 3v18M15 7v10M19 10v4"/></svg>)"},
        {QStringLiteral("checkmark.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><path d="M8 12.5l3 3 5-6"/></svg>)"},
        {QStringLiteral("text.book.closed"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M5 4.5A1.5 1.5 0 0 1 6.5 3H19v15H6.5A1.5 1.5 0 0 0 5 19.5z"/><path d="M5 19.5A1.5 1.5 0 0 0 6.5 21H19v-3M9 7.5h6M9 10.5h4"/></svg>)"},
        {QStringLiteral("scope"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="8"/><circle cx="12" cy="12" r="3"/><path d="M12 2v4M12 18v4M2 12h4M18 12h4"/></svg>)"},
        {QStringLiteral("person.text.rectangle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="2.5" y="4.5" width="19" height="15" rx="2"/><circle cx="8.5" cy="10.5" r="2"/><path d="M5.5 16c.6-1.6 1.7-2.5 3-2.5s2.4.9 3 2.5M14 9.5h4.5M14 13h4.5"/></svg>)"},
        {QStringLiteral("sparkle.magnifyingglass"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21"/><path d="M10.5 7.5l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z" fill="#000" stroke-width="1"/></svg>)"},
        {QStringLiteral("wand.and.stars"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4 20L15 9M13.5 7.5l3 3"/><path d="M18 3v3M16.5 4.5h3M20 10v2M19 11h2M9 3v2M8 4h2"/></svg>)"},
        {QStringLiteral("briefcase"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="7" width="18" height="13" rx="2"/><path d="M9 7V5.5A1.5 1.5 0 0 1 10.5 4h3A1.5 1.5 0 0 1 15 5.5V7M3 12.5h18"/></svg>)"},
        {QStringLiteral("person.2"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c.8-3.5 3.3-5.5 6.5-5.5s5.7 2 6.5 5.5"/><path d="M15.5 4.8a3.5 3.5 0 0 1 0 6.4M18 14.8c1.8.8 3 2.6 3.5 5.2"/></svg>)"},
        {QStringLiteral("person.2.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="#000" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c.8-3.5 3.3-5.5 6.5-5.5s5.7 2 6.5 5.5z"/><path d="M15.5 4.8a3.5 3.5 0 0 1 0 6.4M18 14.8c1.8.8 3 2.6 3.5 5.2" fill="none"/></svg>)"},
        {QStringLiteral("square.stack.3d.up"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 3l9 4.5-9 4.5-9-4.5z"/><path d="M3 12l9 4.5 9-4.5M3 16.5l9 4.5 9-4.5"/></svg>)"},
        {QStringLiteral("point.3.connected.trianglepath.dotted"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="4.5" r="2.5"/><circle cx="4.5" cy="18.5" r="2.5"/><circle cx="19.5" cy="18.5" r="2.5"/><path d="M10.8 6.8L5.8 16.2M13.2 6.8l5 9.4M7 18.5h10" stroke-dasharray="2 2.2"/></svg>)"},
        {QStringLiteral("slider.horizontal.3"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 6h18M3 12h18M3 18h18"/><circle cx="8" cy="6" r="2" fill="#fff"/><circle cx="16" cy="12" r="2" fill="#fff"/><circle cx="10" cy="18" r="2" fill="#fff"/></svg>)"},
        {QStringLiteral("sidebar.left"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="4" width="18" height="16" rx="2.5"/><path d="M9.5 4v16M5.5 8h2M5.5 11h2"/></svg>)"},
        {QStringLiteral("chevron.up.chevron.down"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M8 9l4-4 4 4M8 15l4 4 4-4"/></svg>)"},
        {QStringLiteral("MenuBarIcon"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="2.5" y="4" width="19" height="14" rx="4"/><path d="M7 14l3-3 2 2 5-5M8 21.5h8"/></svg>)"},
        {QStringLiteral("MenuBarIconActive"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="2.5" y="4" width="19" height="14" rx="4"/><path d="M6.5 11v0M9.5 8.5v5M12.5 7v8M15.5 9v4M18 10.5v1M8 21.5h8"/><circle cx="20" cy="4.5" r="3" fill="#000" stroke="none"/></svg>)"},
    };
    return svgs;
}

// Merges the symbol tables into one on first use, so a look-up costs one hash access however many
// tables there are. The result is never changed afterwards, which is why pixmap() can hold an
// iterator into it.
const QHash<QString, QByteArray> &bundled() {
    static const QHash<QString, QByteArray> svgs = [] {
        // A copy, so the inserts below leave the shell table as it was. Inserting a hash
        // overwrites equal keys: if two tables define the same name, the one inserted later wins,
        // and the order of these lines decides which drawing is shown.
        QHash<QString, QByteArray> all = shellSymbols();
        all.insert(cardSymbols());
        all.insert(settingsSymbols());
        all.insert(homeSymbols());
        all.insert(recipeSymbols());
        all.insert(screenSymbols());
        all.insert(askSymbols());
        all.insert(archiveSymbols());
        all.insert(taskSymbols());
        all.insert(guideSymbols());
        return all;
    }();
    return svgs;
}

// Icons are kept (their pictures are in PixmapCache): every card asks for the
// same few, and drawing an SVG costs far more than a look-up. A few dozen are
// in use at once.
template <typename T>
void keep(QHash<QString, T> &kept, const QString &key, const T &value) {
    // The table is emptied as a whole instead of dropping single entries, which bounds it without
    // tracking use: with 512 icons held, the next insert leaves just the new one. Icons already
    // handed out stay valid, since QIcon shares its data by reference count, and a dropped one is
    // simply built again when next asked for.
    if (kept.size() >= 512)
        kept.clear();
    kept.insert(key, value);
}
// Writes all 64 bits of the colour in hexadecimal, alpha included, so two tints that differ only
// in opacity or below 8-bit precision get separate icons.
QString tintKey(const QColor &tint) { return QString::number(quint64(tint.rgba64()), 16); }

// Works on its own copy: painting detaches the pixmap, so the caller's picture keeps its colours.
QPixmap tinted(QPixmap pixmap, const QColor &tint) {
    QPainter painter(&pixmap);
    // SourceIn keeps the coverage of what was drawn and takes the colour from the tint,
    // multiplying the alphas. An edge pixel at 50 % under an opaque tint becomes the tint at 50 %;
    // under a tint that is itself at 50 % it becomes 25 %. The source colour plays no part, so
    // black and white strokes come out alike and only transparent areas stay empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

// What a symbol drawn from the desktop's icon theme depends on besides its
// name: the theme and where themes are looked for (both can change at run time).
QString themeKey(bool fromTheme) {
    // A bundled drawing does not depend on the theme, so its key stays the same and its picture
    // survives a theme switch.
    if (!fromTheme)
        return {};
    // A theme T searched for in a and b gives "/T/a:b". Switching the theme or its paths therefore
    // leads to new keys, and older pictures are passed over without having to be removed.
    return QLatin1Char('/') + QIcon::themeName() + QLatin1Char('/') + QIcon::themeSearchPaths().join(QLatin1Char(':'));
}

} // namespace

// Tells which route pixmap() takes for a name; icon() uses it to decide whether the theme belongs
// in its key.
bool Symbols::isBundled(const QString &name) { return bundled().contains(name); }

QString Symbols::freedesktopName(const QString &name) {
    // Consulted only for names without a bundled drawing: "checkmark" is listed here but is drawn
    // from the bundle, because pixmap() looks there first. Several names may share one theme icon,
    // as "folder" and "questionmark.folder" do.
    static const QHash<QString, QString> names = {
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("text.bubble"), QStringLiteral("mail-message-new")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("text-x-script")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("alarm-symbolic")},
        {QStringLiteral("stop.circle"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("tag"), QStringLiteral("bookmark-new-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("arrow.right.square"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("rectangle.stack"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("questionmark.folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("lightbulb.slash"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("envelope"), QStringLiteral("mail-send-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("square.dashed"), QStringLiteral("folder-new-symbolic")},
    };
    // An unlisted name gives an empty string, which pixmap() takes as having no theme icon.
    return names.value(name);
}

// Returns a square picture of `size` logical pixels, from the cache when the same request was made
// before. The result is null when the name is neither bundled nor found in the theme, so callers
// have to allow for that.
QPixmap Symbols::pixmap(const QString &name, int size, const QColor &tint, qreal devicePixelRatio) {
    // Size 11 at a ratio of 1.5 is 16.5 and rounds to 17 device pixels. The lower bound of 1 keeps
    // a size of zero from producing a null pixmap that cannot be painted on.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    const auto svg = bundled().constFind(name);
    PaintKey key("symbol");
    // Both the pixel count and the ratio are needed: size 32 at ratio 1 and size 16 at ratio 2
    // each take 32 pixels, yet the pixmaps differ in the logical size they report.
    key << name << pixels << tint << devicePixelRatio << themeKey(svg == bundled().cend());
    // The test is on the optional, not on the picture, so a null pixmap found in the cache counts
    // as an answer and is returned.
    if (std::optional<QPixmap> found = PixmapCache::find(key))
        return *found;
    if (svg == bundled().cend()) {
        // The theme is looked up on disk: once per name, size and theme.
        QPixmap picture;
        // Asking hasThemeIcon() first keeps a name the theme lacks from going any further; the
        // picture then stays null.
        if (const QString themed = freedesktopName(name); !themed.isEmpty() && QIcon::hasThemeIcon(themed))
            picture = QIcon::fromTheme(themed).pixmap(pixels, pixels);
        // A null pixmap cannot be painted on, so tinting is skipped for it.
        if (!picture.isNull()) {
            picture = tinted(picture, tint);
            picture.setDevicePixelRatio(devicePixelRatio);
        }
        // Runs for a null picture as well, so that a failed search is handed to the cache like a
        // successful one.
        PixmapCache::insert(key, picture);
        return picture;
    }
    QPixmap picture(pixels, pixels);
    // A new QPixmap has undefined contents. Without the clear fill, the tinting below could find
    // coverage outside the strokes and colour the whole square.
    picture.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the picture is passed to tinted(), which opens
        // a painter of its own; a pixmap should not be copied or painted elsewhere while one is
        // active.
        QPainter painter(&picture);
        // With no target rectangle given, the drawing fills the whole picture: at 48 pixels a unit
        // of the 24-unit grid covers two, so a stroke 2 units wide becomes 4 pixels.
        QSvgRenderer(*svg).render(&painter);
    }
    picture = tinted(picture, tint);
    // Set last, so that the drawing and tinting above work in plain device pixels.
    picture.setDevicePixelRatio(devicePixelRatio);
    PixmapCache::insert(key, picture);
    return picture;
}

QIcon Symbols::icon(const QString &name, const QColor &tint) {
    // Shared by all calls and not locked, so icon() has to stay on the GUI thread, where pixmaps
    // belong anyway.
    static QHash<QString, QIcon> made;
    const QString key = name + QLatin1Char('/') + tintKey(tint) + themeKey(!isBundled(name));
    if (const auto found = made.constFind(key); found != made.cend())
        return *found;
    QIcon icon;
    // Several sizes let QIcon pick a close match for the space it is given, as it scales pixmaps
    // down but not up.
    for (const int size : {16, 24, 32, 48}) {
        const QPixmap picture = pixmap(name, size, tint);
        // A name that resolves to nothing adds no picture, and the caller receives a null icon.
        if (!picture.isNull())
            icon.addPixmap(picture);
    }
    // An empty icon is kept too, so an unknown name is not searched for again until the theme
    // changes or the table is cleared.
    keep(made, key, icon);
    return icon;
}

} // namespace doduvadiv::app
