/*
 * Builds one catalog row: logo, name and blurb, and at the right end a spinner, a "Via Claude"
 * mark or a button. The constructor makes all three end controls at once and setState then shows
 * exactly one of them, so a later change only flips visibility. A click just runs the action
 * handed in; the tile does not turn busy by itself, its owner has to call setState.
 */
#include "screens/sources/CatalogTile.h"

#include "screens/sources/ServerRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/LogoView.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "mcp/BrandLogos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

// Open leaves the switch and shares the plain "Add" below, which also serves as the return value
// the compiler needs after the last case.
QString CatalogTile::label(const CatalogEntry &entry) {
    switch (entry.auth.kind) {
    case CatalogEntry::Auth::Kind::Token: return QStringLiteral("Add token");
    case CatalogEntry::Auth::Kind::OwnURL: return QStringLiteral("Add address");
    case CatalogEntry::Auth::Kind::OAuth: return QStringLiteral("Connect");
    case CatalogEntry::Auth::Kind::Open: break;
    }
    return QStringLiteral("Add");
}

QString CatalogTile::help(const CatalogEntry &entry) {
    switch (entry.auth.kind) {
    case CatalogEntry::Auth::Kind::Token:
    case CatalogEntry::Auth::Kind::OwnURL: return entry.auth.help;
    case CatalogEntry::Auth::Kind::OAuth: return QStringLiteral("Opens %1 sign-in in your browser").arg(entry.name);
    case CatalogEntry::Auth::Kind::Open: break;
    }
    return QStringLiteral("Public server; no sign-in needed");
}

// The entry is moved into m_entry before the body runs, so everything below has to read m_entry;
// the parameter is already emptied.
CatalogTile::CatalogTile(CatalogEntry entry, bool busy, bool viaClaude, std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_entry(std::move(entry)) {
    setToolTip(help(m_entry));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    // The id is the key when the brand logos contain it; only otherwise is a key derived from the
    // display name.
    const std::optional<QString> key =
        BrandLogos::all().contains(m_entry.id) ? std::optional<QString>(m_entry.id) : LogoKey::name(m_entry.name);
    row->addWidget(new LogoView(key, m_entry.name, 28, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(CardParts::line(m_entry.name, TextStyles::callout(QFont::Medium),
                                     NamedColors::color(NamedColor::Label, palette()), this));
    texts->addWidget(CardParts::line(m_entry.blurb, TextStyles::caption(),
                                     NamedColors::color(NamedColor::SecondaryLabel, palette()), this));
    row->addLayout(texts, 1);
    row->addSpacing(4);
    m_spinner = new BusyIndicator(12, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    const QColor green = NamedColors::color(NamedColor::Green, palette());
    m_via = new QWidget(this);
    auto *line = new QHBoxLayout(m_via);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(3);
    line->addWidget(CardParts::symbol(QStringLiteral("checkmark.circle.fill"), 12, green, m_via));
    line->addWidget(CardParts::text(QStringLiteral("Via Claude"), TextStyles::caption(QFont::Medium), green, false, m_via));
    m_via->setToolTip(viaClaudeTip);
    row->addWidget(m_via, 0, Qt::AlignVCenter);
    m_button = new QPushButton(label(m_entry), this);
    m_button->setFont(TextStyles::caption());
    // The lambda owns the action. Calling an empty std::function throws, hence the test.
    connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // Comes last because setState uses all three end controls, which have no value until they are
    // made above.
    setState(busy, viaClaude);
}

// Busy wins: with both flags true only the spinner shows.
void CatalogTile::setState(bool busy, bool viaClaude) {
    m_spinner->setVisible(busy);
    m_via->setVisible(!busy && viaClaude);
    m_button->setVisible(!busy && !viaClaude);
}

// isHidden reads each control's own flag, so the answer is right even while the tile itself is not
// on screen.
QString CatalogTile::shownEnd() const {
    if (!m_spinner->isHidden())
        return QStringLiteral("busy");
    return m_button->isHidden() ? QStringLiteral("via claude") : QStringLiteral("button");
}

void CatalogTile::paintEvent(QPaintEvent *) { paintRowGround(this); }

} // namespace doduvadiv::app
