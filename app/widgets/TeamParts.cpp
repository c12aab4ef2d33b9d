/*
 * Provides the small widgets of the team screens: a link, a muted label, a letter badge and two
 * kinds of clickable row. The rows share a base that turns mouse and keyboard input into one
 * clicked signal and paints a highlight under the pointer or the focus. A recap or notice row
 * creates its child widgets once, and its setter then refills them, so a row can be given new data
 * in place. Dates are worded against a clock function passed in, read when the data is set.
 * Colours come largely from the palette, so they follow the theme.
 */
#include "widgets/TeamParts.h"

#include "model/team/TeamInbox.h"
#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"

#include "base/DateStyle.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/Initials.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
constexpr int teamRowInset = 8;

// The clock is not read when there is no date. Callers take the empty string as the sign to hide
// their date label.
QString relativeOrEmpty(const std::optional<QDateTime> &date, const std::function<QDateTime()> &now) {
    return date ? DateStyle::relativeNamed(*date, now()) : QString();
}
} // namespace

TeamLink::TeamLink(const QString &text, QWidget *parent) : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::caption());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The 2 extra pixels of width pay for the 1-pixel inset on both sides in paintEvent(): a text 60
// wide asks for 62 and is drawn in the 60 between.
QSize TeamLink::sizeHint() const {
    const QFontMetrics m(font());
    return QSize(m.horizontalAdvance(text()) + 2, m.height() + 4);
}

void TeamLink::paintEvent(QPaintEvent *) {
    // Drawn here in the link colour: a style sheet would change the palette it is read from.
    QPainter p(this);
    p.setFont(font());
    p.setPen(NamedColors::color(NamedColor::Link, palette()));
    p.drawText(rect().adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(NamedColors::color(NamedColor::Link, palette()), 1, Qt::DotLine));
        // A 1-pixel outline is drawn one pixel beyond the rectangle's right and bottom, so it is
        // shrunk by one to stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

MutedLabel::MutedLabel(const QString &text, const QFont &font, QWidget *parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    applyColour();
}

// applyColour() sets the palette and so triggers this event again while it is still running;
// m_applying stops that from recursing without end.
void MutedLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyColour();
}

void MutedLabel::applyColour() {
    // Setting the colour is itself a palette change.
    m_applying = true;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, HomeColors::color(HomeColor::Muted, pal));
    setPalette(pal);
    m_applying = false;
}

ClampedText *mutedLine(const QString &text, int lines, QWidget *parent) {
    ClampedText *t = HomeLook::text(TextStyles::callout(), lines, HomeLook::ink(HomeColor::Muted), parent);
    t->setText(text);
    return t;
}

TeamBadge::TeamBadge(QWidget *parent) : QWidget(parent), m_letter(letterOf({})) { setFixedSize(sizeHint()); }

// Takes the first character as a reader sees it, not the first code unit, so an emoji or a letter
// with a combining accent is not cut apart. "anna" gives "A" and an empty name "T". Upper-casing
// can lengthen the result: "ß" becomes "SS".
QString TeamBadge::letterOf(const QString &name) {
    if (name.isEmpty())
        return QStringLiteral("T");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

void TeamBadge::setName(const QString &name) {
    m_letter = letterOf(name);
    update();
}

void TeamBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, NamedColors::color(NamedColor::Indigo, palette()));
    fill.setColorAt(1, QColor(48, 176, 199)); // teal
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect(), 10, 10);
    p.setPen(Qt::white);
    p.setFont(Fonts::system(20, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, m_letter);
}

// Without WA_Hover a plain widget gets none of the hover events that event() waits for. The focus
// policy lets Tab reach the row while a click leaves the focus where it was.
TeamRowButton::TeamRowButton(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

// Signals and repaints on a real change of state alone, then passes the event on so the normal
// handling still happens.
bool TeamRowButton::event(QEvent *event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        const bool on = event->type() == QEvent::HoverEnter;
        if (on != m_hovered) {
            m_hovered = on;
            update();
            Q_EMIT hoveredChanged(on);
        }
    }
    return QWidget::event(event);
}

// The same highlight serves hover and keyboard focus. QWidget itself repaints when the focus comes
// or goes.
void TeamRowButton::paintEvent(QPaintEvent *) {
    if (!m_hovered && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(HomeColors::color(HomeColor::Hairline, palette()));
    p.drawRoundedRect(rect(), 6, 6);
}

// Acts on release, so the user can back out by dragging off the row before letting go.
void TeamRowButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// Gives the keyboard the same signal as a click; other keys go on to the base class, so they can
// still reach the parent.
void TeamRowButton::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

RecapRow::RecapRow(const Shares::Listed &recap, std::function<QDateTime()> now, QWidget *parent)
    : TeamRowButton(parent), m_now(std::move(now)), m_avatar(new Initials(QString(), this)),
      m_title(HomeLook::text(TextStyles::body(QFont::Medium), 1, {}, this)),
      m_by(HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), this)), m_transcript(new MutedLabel(QStringLiteral("\u201D"), TextStyles::body(), this)),
      m_date(new MutedLabel(QString(), TextStyles::caption(), this)),
      m_chevron(new MutedLabel(QStringLiteral("\u203A"), Fonts::system(16, QFont::DemiBold), this)) {
    auto *row = new QHBoxLayout(this);
    // The highlight reaches 8 points past the column on both sides.
    row->setContentsMargins(teamRowInset, 5, teamRowInset, 5);
    row->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_by);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    row->addLayout(titles, 1);
    m_transcript->setToolTip(tr("Includes the transcript"));
    for (QLabel *l : {m_transcript, m_date, m_chevron})
        row->addWidget(l, 0, Qt::AlignVCenter);
    auto *opacity = m_chevron;
    // The chevron is the connection's context object, so the handler goes away with it.
    connect(this, &TeamRowButton::hoveredChanged, opacity, [opacity](bool on) {
        // Transparent rather than hidden, so the row keeps its width.
        opacity->setStyleSheet(on ? QString() : QStringLiteral("color: transparent;"));
    });
    // No hover signal has come yet, so the starting state is set by hand to match a row without
    // the pointer.
    m_chevron->setStyleSheet(QStringLiteral("color: transparent;"));
    setRecap(recap);
}

QString RecapRow::sharedBy(const Shares::Listed &recap) {
    return recap.mine ? tr("Shared by you") : tr("Shared by ") + recap.owner.displayName();
}

// Sets the visibility of the optional parts both ways, so a row that gets a recap without
// transcript or date shows nothing left from the previous one.
void RecapRow::setRecap(const Shares::Listed &recap) {
    m_recap = recap;
    m_avatar->setText(recap.owner.displayName());
    m_title->setText(recap.title);
    m_by->setText(sharedBy(recap));
    m_transcript->setVisible(recap.withTranscript);
    const QString date = relativeOrEmpty(recap.startDate(), m_now);
    m_date->setText(date);
    m_date->setVisible(!date.isEmpty());
}

QString RecapRow::titleText() const { return m_title->text(); }
QString RecapRow::sharedByText() const { return m_by->text(); }
// Asks for visibility relative to the row, so the answer is right even while the window itself is
// not on screen.
QString RecapRow::dateText() const { return m_date->isVisibleTo(this) ? m_date->text() : QString(); }
// Reads the hover state that also drives the chevron's style, not the label, which stays visible
// to Qt when transparent.
bool RecapRow::chevronShown() const { return hovered(); }

namespace {
// The unread dot: 7 × 7 points in the accent colour, transparent once read.
class NoticeUnreadDot : public QWidget {
public:
    // Taller than the dot: the circle starts at 5 and ends at 5 + 7 = 12, which lowers it from the
    // top edge the row aligns it to. A read notice keeps the widget and so the row's width.
    explicit NoticeUnreadDot(QWidget *parent) : QWidget(parent) { setFixedSize(7, 12); }
    bool on = true;

protected:
    void paintEvent(QPaintEvent *) override {
        if (!on)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(NamedColors::color(NamedColor::Accent, palette()));
        p.drawEllipse(QRect(0, 5, 7, 7));
    }
};
} // namespace

NoticeRow::NoticeRow(const Discussion::Notice &notice, std::function<QDateTime()> now, QWidget *parent)
    : TeamRowButton(parent), m_now(std::move(now)), m_avatar(new Initials(QString(), this)),
      m_headline(HomeLook::text(TextStyles::callout(), 2, {}, this)),
      m_text(HomeLook::text(TextStyles::caption(), 2, HomeLook::ink(NamedColor::SecondaryLabel), this)),
      m_date(new MutedLabel(QString(), TextStyles::caption(), this)), m_dot(new NoticeUnreadDot(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(teamRowInset, 3, teamRowInset, 3);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_headline);
    texts->addWidget(m_text);
    row->addWidget(m_avatar, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(m_date, 0, Qt::AlignTop);
    row->addWidget(m_dot, 0, Qt::AlignTop);
    setNotice(notice);
}

// An unread notice differs in two ways, a heavier headline and the dot. Text and date are hidden
// when empty, so they leave no gap.
void NoticeRow::setNotice(const Discussion::Notice &notice) {
    m_notice = notice;
    m_avatar->setText(notice.actor.displayName());
    m_headline->setFont(TextStyles::callout(notice.read ? QFont::Normal : QFont::DemiBold));
    m_headline->setText(TeamInbox::headline(notice));
    m_text->setText(notice.text);
    m_text->setVisible(!notice.text.isEmpty());
    const QString date = relativeOrEmpty(notice.createdDate(), m_now);
    m_date->setText(date);
    m_date->setVisible(!date.isEmpty());
    // The cast holds because the constructor creates m_dot as this type. The flag is a plain
    // field, so the repaint has to be asked for.
    static_cast<NoticeUnreadDot *>(m_dot)->on = !notice.read;
    m_dot->update();
}

QString NoticeRow::headlineText() const { return m_headline->text(); }

} // namespace doduvadiv::app
