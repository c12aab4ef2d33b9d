/*
 * Builds the card's widgets once, then copies state into them through three refresh methods. Each
 * setter returns early when nothing changed, stores the new value and refreshes the parts that
 * depend on it. Hovering and toggling change flags that the footer reads, and the background and
 * rating band are painted from the same state. User actions leave through the callbacks; their
 * outcome shows once the owner calls a setter. The research area is filled when first opened and
 * again when what it shows has changed.
 */
#include "widgets/HintCard.h"

#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/Chip.h"
#include "widgets/FlowLayout.h"
#include "widgets/RatingBadge.h"
#include "widgets/RevealBox.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace doduvadiv::app {

using namespace CardParts;

namespace {
QColor color(NamedColor name, const QWidget *w) { return NamedColors::color(name, w->palette()); }
} // namespace

// Labels start with empty text because refreshHeader and refreshFooter fill them at the end. The
// research area stays empty until the card is first opened.
HintCard::HintCard(const Hint &hint, bool compact, Callbacks callbacks, QWidget *parent)
    : QFrame(parent), m_hint(hint), m_compact(compact), m_callbacks(std::move(callbacks)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Maximum makes the height hint an upper limit, so a tall column does not stretch the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    // The left margin is the 3 units of the painted rating band plus the same 12 that the right
    // side has.
    column->setContentsMargins(3 + 12, 11, 12, 11);
    column->setSpacing(7);

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    m_term = text(QString(), compact ? TextStyles::headline() : TextStyles::title3(QFont::DemiBold),
                  color(NamedColor::Label, this), true, this);
    m_heard = text(QString(), TextStyles::caption(), color(NamedColor::TertiaryLabel, this), false, this);
    m_badge = new RatingBadge(hint, this);
    title->addWidget(m_term, 0, Qt::AlignBaseline);
    title->addWidget(m_heard, 0, Qt::AlignBaseline);
    title->addStretch(1);
    title->addWidget(m_badge, 0, Qt::AlignTop);
    column->addLayout(title);

    m_explanation = text(QString(), compact ? TextStyles::callout() : TextStyles::body(),
                         withAlpha(color(NamedColor::Label, this), 0.85), true, this);
    column->addWidget(m_explanation);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(6);
    const QColor secondary = color(NamedColor::SecondaryLabel, this);
    m_checking = new QWidget(this);
    auto *checking = new QHBoxLayout(m_checking);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->setSpacing(6);
    checking->addWidget(new BusyIndicator(10, m_checking));
    checking->addWidget(text(QStringLiteral("Checking your workspace…"), TextStyles::caption(), secondary, false, m_checking));
    m_sourceIcon = new QLabel(this);
    m_source = line(QString(), TextStyles::caption(), secondary, this);
    m_knownLabel = text(QStringLiteral("Known"), TextStyles::caption(), color(NamedColor::Green, this), false, this);
    m_markNew = button(QString(), QStringLiteral("Mark as new"), QStringLiteral("Show hints for this term again"), secondary, this);
    m_iKnow = button(QStringLiteral("hand.thumbsup"), QStringLiteral("I know this"), QStringLiteral("Never show this term again"),
                     secondary, this);
    for (QToolButton *b : {m_markNew, m_iKnow})
        b->setFont(TextStyles::caption());
    m_chevron = new QLabel(this);
    footer->addWidget(m_checking);
    footer->addWidget(m_sourceIcon);
    // The stretch of 1 gives the source all spare width. While it is hidden, the spacer after it
    // takes that width and keeps the controls at the right edge.
    footer->addWidget(m_source, 1);
    footer->addStretch();
    footer->addWidget(m_knownLabel);
    footer->addWidget(m_markNew);
    footer->addWidget(m_iKnow);
    footer->addWidget(m_chevron);
    // The footer and the research area below it sit without a gap, so the area's
    // spacing opens with it instead of jumping when it appears.
    auto *bottom = new QVBoxLayout;
    bottom->setSpacing(0);
    bottom->addLayout(footer);
    column->addLayout(bottom);
    // Calling an empty std::function throws, hence the test. The click does not touch m_known: the
    // label and buttons switch when the owner calls setKnown.
    connect(m_iKnow, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onKnown)
            m_callbacks.onKnown();
    });
    connect(m_markNew, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onUnknown)
            m_callbacks.onUnknown();
    });

    m_research = new QWidget;
    m_researchLayout = new QVBoxLayout(m_research);
    // The 7 repeats the column's spacing, which the gapless bottom layout leaves out, and 2 more
    // sets the divider off from the footer.
    m_researchLayout->setContentsMargins(0, 7 + 2, 0, 0);
    m_researchLayout->setSpacing(8);
    m_reveal = new RevealBox(m_research, Spring{.response = 0.25, .damping = 0.85}, this);
    bottom->addWidget(m_reveal);

    refreshHeader();
    refreshFooter();
}

// Expanded and hover state are left alone, so an open card stays open and shows the new content.
// The final update is needed because the rating band is painted by the card itself, not by a
// child.
void HintCard::setHint(const Hint &hint) {
    if (hint == m_hint)
        return;
    m_hint = hint;
    refreshHeader();
    refreshFooter();
    refreshResearch();
    update();
}

// On a collapsed card the flag is only stored; refreshResearch reads it at the next opening.
void HintCard::setResearching(bool researching) {
    if (researching == m_researching)
        return;
    m_researching = researching;
    refreshResearch();
}

void HintCard::setKnown(bool known) {
    if (known == m_known)
        return;
    m_known = known;
    refreshFooter();
}

void HintCard::refreshHeader() {
    m_term->setText(m_hint.term);
    // Without a heard form the label is hidden and its old text stays in it unseen.
    setShown(m_heard, m_hint.heardAs.has_value());
    if (m_hint.heardAs)
        m_heard->setText(QStringLiteral("heard “") + *m_hint.heardAs + QStringLiteral("”"));
    m_badge->setHint(m_hint);
    m_explanation->setText(m_hint.explanation);
}

void HintCard::refreshFooter() {
    const bool checking = m_hint.status == Hint::Status::Checking;
    setShown(m_checking, checking);
    setShown(m_sourceIcon, !checking);
    setShown(m_source, !checking);
    if (!checking) {
        const QColor secondary = color(NamedColor::SecondaryLabel, this);
        m_sourceIcon->setPixmap(Symbols::pixmap(m_hint.source ? QStringLiteral("building.2") : QStringLiteral("globe"), 11,
                                                secondary, devicePixelRatioF()));
        // Line breaks and runs of spaces become single spaces to suit a one-line label.
        const QString source = m_hint.source ? m_hint.source->simplified() : QStringLiteral("General knowledge");
        m_source->setText(source);
        m_source->setToolTip(source);
    }
    // Expanded counts as well as hovering, so the controls stay when the pointer leaves an open
    // card.
    const bool open = m_hovering || m_expanded;
    setShown(m_knownLabel, m_known);
    setShown(m_markNew, m_known && m_callbacks.onUnknown && open);
    setShown(m_iKnow, !m_known && open);
    m_chevron->setPixmap(Symbols::pixmap(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 11,
                                         color(NamedColor::TertiaryLabel, this), devicePixelRatioF()));
    // The label holds a pixmap and no text, so this name is what tells the two states apart from
    // outside.
    m_chevron->setAccessibleName(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
}

bool HintCard::isAnimating() const { return m_reveal->isAnimating(); }
void HintCard::finishAnimation() { m_reveal->finish(); }

// Three outcomes: a collapsed card closes the area, unchanged content just opens it, and changed
// content is cleared and rebuilt first. Results win over a running search, so a card that has
// research keeps showing it while m_researching is true.
void HintCard::refreshResearch() {
    if (!m_expanded) { // the content stays while the area closes
        m_reveal->setOpen(false);
        return;
    }
    const auto shown = std::make_pair(m_hint.research, m_researching);
    // m_researchShown starts empty and an empty optional equals no pair, so the first opening
    // builds the content.
    if (m_researchShown == shown) {
        m_reveal->setOpen(true);
        return;
    }
    m_researchShown = shown;
    // takeAt only detaches the item. Its widget is a separate object, still a child of m_research,
    // and would stay on screen if it were not deleted too.
    while (QLayoutItem *item = m_researchLayout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    auto *divider = new QFrame(m_research);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60);"));
    m_researchLayout->addWidget(divider);
    const QColor secondary = color(NamedColor::SecondaryLabel, this);
    if (m_hint.research) {
        const HintResearch &r = *m_hint.research;
        m_researchLayout->addWidget(text(r.summary, TextStyles::callout(), color(NamedColor::Label, this), true, m_research));
        const QColor band = withAlpha(RatingBadge::color(m_hint.rating(), palette()), 0.6);
        for (const QString &detail : r.details)
            m_researchLayout->addWidget(bullet(detail, band, 4, TextStyles::callout(), m_research));
        if (!r.people.isEmpty()) {
            auto *people = new QWidget(m_research);
            auto *flow = new FlowLayout(people, 6);
            for (const QString &person : r.people)
                flow->addWidget(new Chip(person, secondary, QStringLiteral("person"), people));
            m_researchLayout->addWidget(people);
        }
        for (const HintResearch::Link &link : r.links)
            m_researchLayout->addWidget(CardParts::researchLink(link, m_research));
    } else if (m_researching) {
        auto *row = new QWidget(m_research);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new BusyIndicator(12, row));
        h->addWidget(text(QStringLiteral("Searching your connected sources…"), TextStyles::callout(), secondary, false, row), 1);
        m_researchLayout->addWidget(row);
    } else {
        auto *search = new QPushButton(Symbols::icon(QStringLiteral("magnifyingglass"), color(NamedColor::Label, this)),
                                       QStringLiteral("Search connected sources"), m_research);
        search->setFont(TextStyles::caption());
        search->setObjectName(QStringLiteral("searchSources"));
        connect(search, &QPushButton::clicked, this, [this] {
            if (m_callbacks.onExpand)
                m_callbacks.onExpand();
        });
        m_researchLayout->addWidget(search, 0, Qt::AlignLeft);
    }
    // Children made after the card was shown start hidden.
    for (int i = 0; i < m_researchLayout->count(); ++i)
        if (QWidget *w = m_researchLayout->itemAt(i)->widget())
            w->show();
    // Content swapped while the area is open, such as the searching row giving way to results,
    // needs contentChanged; a closed area is opened instead.
    if (m_reveal->isOpen())
        m_reveal->contentChanged();
    else
        m_reveal->setOpen(true);
}

// The flag flips before onExpand runs. If the owner calls setResearching(true) inside the
// callback, the searching row is built at once, and the refreshResearch below finds the same pair
// and leaves it in place.
void HintCard::toggle() {
    m_expanded = !m_expanded;
    if (m_expanded && !m_hint.research && !m_researching && m_callbacks.onExpand)
        m_callbacks.onExpand();
    refreshFooter();
    refreshResearch();
    updateGeometry();
}

// The flag must be set before refreshFooter, which reads it. The repaint raises the background's
// opacity from 0.75 to 0.95.
void HintCard::enterEvent(QEnterEvent *event) {
    m_hovering = true;
    refreshFooter();
    update();
    QFrame::enterEvent(event);
}

void HintCard::leaveEvent(QEvent *event) {
    m_hovering = false;
    refreshFooter();
    update();
    QFrame::leaveEvent(event);
}

// Releasing outside the card does nothing, so a press can be cancelled by dragging off it.
void HintCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
    QFrame::mouseReleaseEvent(event);
}

void HintCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a unit of inset centres the 1-wide outline within the edge; on a 200-wide card it runs
    // from 0.5 to 199.5 and is not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    p.fillPath(shape, withAlpha(palette().color(QPalette::Base), m_hovering ? 0.95 : 0.75));
    p.setPen(QPen(withAlpha(color(NamedColor::Label, this), 0.06), 1));
    p.drawPath(shape);
    const Hint::Rating rating = m_hint.rating();
    const qreal opacity = rating == Hint::Rating::ProbablyKnown ? 0.35 : 0.9;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(RatingBadge::color(rating, palette()), opacity));
    // The band keeps 10 units clear at top and bottom: on a card 80 high it spans 10 to 70.
    p.drawRoundedRect(QRectF(0.5, 10, 3, height() - 20), 1.5, 1.5);
}

} // namespace doduvadiv::app
