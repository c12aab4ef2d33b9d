#include "widgets/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace doduvadiv::app {

namespace {

// Drawn in black on a 24-unit grid; the tint replaces the colour.
const QHash<QString, QByteArray> &bundled() {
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
    };
    return svgs;
}

QPixmap tinted(QPixmap pixmap, const QColor &tint) {
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

} // namespace

bool Symbols::isBundled(const QString &name) { return bundled().contains(name); }

QString Symbols::freedesktopName(const QString &name) {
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
    };
    return names.value(name);
}

QPixmap Symbols::pixmap(const QString &name, int size, const QColor &tint, qreal devicePixelRatio) {
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap picture;
    if (const auto it = bundled().find(name); it != bundled().end()) {
        QSvgRenderer renderer(*it);
        picture = QPixmap(pixels, pixels);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter);
    } else if (const QString themed = freedesktopName(name); !themed.isEmpty() && QIcon::hasThemeIcon(themed)) {
        picture = QIcon::fromTheme(themed).pixmap(pixels, pixels);
    }
    if (picture.isNull())
        return picture;
    picture = tinted(picture, tint);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

QIcon Symbols::icon(const QString &name, const QColor &tint) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        const QPixmap picture = pixmap(name, size, tint);
        if (!picture.isNull())
            icon.addPixmap(picture);
    }
    return icon;
}

} // namespace doduvadiv::app
