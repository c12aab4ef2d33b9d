/*
 * Paints the parts of the sign-in screens: provider logos, tinted line symbols, two kinds of
 * button and a badge that stands out past its button. Both button classes work alike: enter and
 * leave events reach setHovered(), which starts a spring that moves m_hover between 0 and 1 and
 * requests repaints, and paintEvent() mixes its colours from m_hover. Each hands
 * signInLogoAndTitle() a callback that draws its logo, so the centring is shared. The badge is a
 * child of an ancestor, so its button tracks position and visibility through event filters and
 * deletes it itself.
 */
#include "screens/signin/SignInArt.h"

#include "widgets/SetupParts.h"

#include "screens/signin/SplashArt.h"

#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Spring.h"
#include "widgets/TextStyles.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace doduvadiv::app {

namespace {

QColor signInAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

QColor signInPrimary(const QPalette &palette) { return NamedColors::color(NamedColor::Label, palette); }

// Splits 0xRRGGBB into an opaque colour: 0xF25022 gives red 242, green 80 and blue 34.
QColor signInRGB(quint32 value) { return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff); }

// The black strokes serve only as a mask: SignInArt::symbol() keeps their coverage and replaces
// the colour.
const QHash<QString, QByteArray> &signInSymbolTable() {
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("building.2"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="1.8" stroke-linejoin="round"><path d="M3.5 21V5.5l8-2.5V21M11.5 9l9 2.5V21M2 21h20"/><path d="M6.5 8h2M6.5 11.5h2M6.5 15h2M14.5 14h3M14.5 17.5h3" stroke-linecap="round"/></svg>)"},
        {QStringLiteral("envelope"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="1.8" stroke-linejoin="round"><rect x="2.5" y="5" width="19" height="14" rx="2.5"/><path d="m3.5 6.5 8.5 6.5 8.5-6.5" stroke-linecap="round"/></svg>)"},
        {QStringLiteral("laptopcomputer"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="1.8" stroke-linejoin="round"><rect x="4.5" y="5" width="15" height="10.5" rx="1.5"/><path d="M2 18.5h20" stroke-linecap="round"/></svg>)"},
    };
    return svgs;
}

// The hover spring of the two buttons: it moves `value` from where it is to `target`.
SpringAnimation *signInHover(QWidget *owner, double response, double &value, bool hovered) {
    auto *animation = new SpringAnimation(Spring{.response = response, .damping = 0.85}, owner);
    // Starting from the current value keeps a reversal from jumping: left at 0.4, the value runs
    // from 0.4 to 0 and stands at 0.2 when p is 0.5. The lambda holds value by reference, so it
    // must live as long as owner, which is why callers pass a member.
    const double from = value, to = hovered ? 1.0 : 0.0;
    QObject::connect(animation, &SpringAnimation::progressed, owner, [owner, &value, from, to](double p) {
        value = from + (to - from) * p;
        owner->update();
    });
    // The animation deletes itself when it stops, so the returned pointer is good only until then.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

// The logo and title, centred in `rect`.
void signInLogoAndTitle(QPainter &painter, const QRectF &rect, const QString &title, const QFont &font,
                       const QColor &textColor, const std::function<void(const QRectF &)> &logo) {
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(title);
    // An 18 wide logo, a gap of 10 and the text are centred as one block. In a rect 200 wide with
    // text of 100 the block is 128, so the logo starts at 36 and the text at 64, leaving 36 on
    // both sides.
    const qreal total = 18 + 10 + textWidth;
    const qreal left = rect.center().x() - total / 2;
    logo(QRectF(left, rect.center().y() - 9, 18, 18));
    painter.setFont(font);
    painter.setPen(textColor);
    // The extra 2 gives slack for rounding, so the last glyph is not cut off.
    painter.drawText(QRectF(left + 28, rect.top(), textWidth + 2, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
}

} // namespace

void SignInArt::paintProviderLogo(QPainter &painter, const QRectF &rect, TeamTools::Provider provider) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (provider == TeamTools::Provider::Microsoft) {
        const qreal gap = 1.5;
        // Four equal tiles with a gap between them: in an 18 wide box each is 8.25 wide and the
        // second column starts at 9.75. The loop fills them row by row, with i % 2 as the column
        // and i / 2 as the row.
        const qreal w = (rect.width() - gap) / 2, h = (rect.height() - gap) / 2;
        const quint32 colours[] = {0xF25022, 0x7FBA00, 0x00A4EF, 0xFFB900};
        for (int i = 0; i < 4; ++i)
            painter.fillRect(QRectF(rect.left() + (i % 2) * (w + gap), rect.top() + (i / 2) * (h + gap), w, h),
                             signInRGB(colours[i]));
    } else {
        // The G: a ring open on the right in four colours, and its bar.
        const qreal side = std::min(rect.width(), rect.height());
        const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        const qreal stroke = side * 0.2;
        // A pen is centred on its path, so the ring is inset by half the stroke to keep its outer
        // edge on the square. For a side of 18 the stroke is 3.6 and the inset 1.8.
        const QRectF ring = square.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        auto arc = [&](quint32 colour, qreal from, qreal span) {
            painter.setPen(QPen(signInRGB(colour), stroke, Qt::SolidLine, Qt::FlatCap));
            // drawArc() takes sixteenths of a degree, counter-clockwise from three o'clock, so 45
            // degrees is passed as 720.
            painter.drawArc(ring, int(from * 16), int(span * 16));
        };
        // Each arc starts where the previous one ends (145, 215, 325) and the last closes at 360.
        // The spans add up to 315, which leaves 0 to 45 degrees open above the bar; flat caps keep
        // neighbours from overlapping.
        arc(0xEA4335, 45, 100);   // red, top
        arc(0xFBBC05, 145, 70);   // yellow, left
        arc(0x34A853, 215, 110);  // green, bottom
        arc(0x4285F4, 325, 35);   // blue, lower right
        painter.setPen(Qt::NoPen);
        painter.setBrush(signInRGB(0x4285F4));
        painter.drawRect(QRectF(square.center().x(), square.center().y() - stroke / 2, side / 2 - stroke * 0.05,
                                stroke));
    }
    painter.restore();
}

QPixmap SignInArt::symbol(const QString &name, int size, const QColor &tint, qreal devicePixelRatio) {
    // The size is in logical pixels: 16 at a ratio of 1.5 is rendered as 24 device pixels. The
    // minimum of 1 keeps the pixmap paintable when the size is 0.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap picture(pixels, pixels);
    picture.fill(Qt::transparent);
    const auto svg = signInSymbolTable().constFind(name);
    // An unknown name yields a fully transparent pixmap of the requested size, so callers can draw
    // the result without a test.
    if (svg != signInSymbolTable().cend()) {
        QPainter painter(&picture);
        QSvgRenderer(*svg).render(&painter);
        // SourceIn keeps the alpha already painted and takes only the colour from the fill, which
        // turns the strokes into the tint with their smooth edges intact.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), tint);
    }
    // Set only after painting: a ratio set earlier would scale the painter, and the fill of
    // picture.rect() is meant in device pixels.
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

void showSignInProblem(ProblemLine *line, const std::optional<QString> &own, const std::optional<QString> &fallback) {
    // The test is for presence, not for text, so an own problem hides the fallback even when its
    // string is empty.
    if (const std::optional<QString> &text = own ? own : fallback)
        line->showProblem(*text);
    else
        line->clear();
}

SignInSymbol::SignInSymbol(const QString &name, int size, NamedColor tone, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_tone(tone) {
    setFixedSize(size, size);
}

void SignInSymbol::paintEvent(QPaintEvent *) {
    // Rendered afresh at each paint, so the symbol follows a change of palette or of the screen's
    // pixel ratio.
    QPainter(this).drawPixmap(
        0, 0, SignInArt::symbol(m_name, m_size, NamedColors::color(m_tone, palette()), devicePixelRatioF()));
}

// ---- SplashButton --------------------------------------------------------------

namespace {
// The "Last used" badge: white on an indigo-to-teal capsule.
class LastUsedBadge : public QWidget {
public:
    explicit LastUsedBadge(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("lastUsedBadge"));
        // The badge overlaps the button's corner; clicks and hovering there must still reach what
        // lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetrics metrics(font());
        // Leaves 8 at either side and 3 above and below the text. Measuring and painting use the
        // same font(), which hides the widget's own; they must stay in step or the text no longer
        // fits.
        setFixedSize(metrics.horizontalAdvance(text()) + 16, metrics.height() + 6);
    }
    static QString text() { return SplashButton::tr("Last used"); }
    QFont font() const { return TextStyles::caption2(QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(QPointF(0, 0), QPointF(width(), 0));
        fill.setColorAt(0, SplashArt::color(SplashArt::Tint::Indigo));
        fill.setColorAt(1, SplashArt::color(SplashArt::Tint::Teal));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};
} // namespace

SplashButton::SplashButton(const QString &title, std::optional<TeamTools::Provider> provider, const QString &symbol,
                           bool lastUsed, QWidget *badgeHost, QWidget *parent)
    : QAbstractButton(parent), m_provider(provider), m_symbol(symbol) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(42);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (lastUsed && badgeHost) {
        // On an ancestor, so it may stand out past the button's corner.
        m_badge = new LastUsedBadge(badgeHost);
        // A move of a widget between the button and the host shifts the button on the host without
        // any event for the button itself, so each of them is watched. The chain is walked once,
        // here: the button must already sit beneath badgeHost, which mapTo() in placeBadge()
        // requires as well.
        for (QWidget *w = this; w && w != badgeHost; w = w->parentWidget())
            w->installEventFilter(this);
        placeBadge();
    }
}

// The badge is the host's child and would otherwise stay on screen after the button is gone.
SplashButton::~SplashButton() { delete m_badge.data(); }

QSize SplashButton::sizeHint() const {
    const QFontMetrics metrics(TextStyles::body(QFont::Medium));
    // Logo, gap and text as laid out by signInLogoAndTitle(), plus 20 at either side: text of 100
    // asks for 168.
    return {18 + 10 + metrics.horizontalAdvance(text()) + 40, 42};
}

bool SplashButton::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // Only observes: the base call below lets the event go on to the watched widget.
        placeBadge();
        break;
    default:
        break;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void SplashButton::placeBadge() {
    if (!m_badge)
        return;
    QWidget *host = m_badge->parentWidget();
    // Asks whether the button would show if the host did, so the badge is right even before the
    // window appears and goes away with a hidden ancestor.
    m_badge->setVisible(isVisibleTo(host));
    // 8 towards the trailing side and 9 up from the top-trailing corner.
    const QPoint corner = mapTo(host, QPoint(width(), 0));
    // With the corner at (300, 20) and a badge 60 wide, it lands at (248, 11), its right edge at
    // 308.
    m_badge->move(corner.x() + 8 - m_badge->width(), corner.y() - 9);
    m_badge->raise();
}

void SplashButton::focusInEvent(QFocusEvent *event) {
    // Remembers how focus came, so the ring is drawn after Tab or Shift+Tab but not after a click.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ProviderButton::focusInEvent(QFocusEvent *event) {
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SplashButton::setHovered(bool hovered) {
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    // The old spring has to stop first, or two of them would write m_hover in turn.
    if (m_animation)
        m_animation->stop();
    m_animation = signInHover(this, 0.15, m_hover, hovered);
}

void SplashButton::enterEvent(QEnterEvent *event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void SplashButton::leaveEvent(QEvent *event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void SplashButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = signInPrimary(palette());
    // The half-pixel inset centres the 1 wide border on pixel rows, which keeps it sharp and
    // within the widget. A height of 42 gives a shape of 41 and a radius of 20.5, a full capsule.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    // Border and fill are the text colour at low opacity, so they suit light and dark palettes. At
    // m_hover 0.5 the border's alpha is 0.22 and the fill's 0.075.
    painter.setPen(QPen(signInAlpha(text, 0.14 + (0.3 - 0.14) * m_hover), 1));
    painter.setBrush(signInAlpha(text, 0.05 + (0.1 - 0.05) * m_hover));
    painter.drawRoundedRect(shape, radius, radius);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(NamedColors::color(NamedColor::Accent, palette()), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks by the same 1.5 as the rectangle, so the ring stays parallel to the
        // border.
        painter.drawRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }
    signInLogoAndTitle(painter, QRectF(rect()), this->text(), TextStyles::body(QFont::Medium), text,
                      [&](const QRectF &box) {
                          // A provider takes precedence over the symbol name, which is then
                          // unused.
                          if (m_provider) {
                              SignInArt::paintProviderLogo(painter, box, *m_provider);
                              return;
                          }
                          const int size = 16;
                          const QPixmap picture = SignInArt::symbol(m_symbol, size, text, devicePixelRatioF());
                          painter.drawPixmap(QPointF(box.center().x() - size / 2.0, box.center().y() - size / 2.0),
                                             picture);
                      });
}

// ---- ProviderButton -------------------------------------------------------------

QString ProviderButton::label(TeamTools::Provider provider) {
    // This and tooltip() test for Google, while paintProviderLogo() tests for Microsoft, so a
    // third provider needs its own branch in all three.
    return provider == TeamTools::Provider::Google ? tr("Continue with Google") : tr("Continue with Microsoft");
}

QString ProviderButton::tooltip(TeamTools::Provider provider) {
    return provider == TeamTools::Provider::Google ? tr("Opens Google in your browser")
                                                   : tr("Opens Microsoft in your browser");
}

ProviderButton::ProviderButton(TeamTools::Provider provider, QWidget *parent)
    : QAbstractButton(parent), m_provider(provider) {
    setObjectName(QStringLiteral("provider:") + TeamTools::rawValue(provider));
    setText(label(provider));
    setAccessibleName(label(provider));
    setToolTip(tooltip(provider));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProviderButton::sizeHint() const {
    const QFontMetrics metrics(TextStyles::body(QFont::Medium));
    return {18 + 10 + metrics.horizontalAdvance(text()) + 40, 40};
}

void ProviderButton::setHovered(bool hovered) {
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    if (m_animation)
        m_animation->stop();
    m_animation = signInHover(this, 0.18, m_hover, hovered);
}

void ProviderButton::enterEvent(QEnterEvent *event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void ProviderButton::leaveEvent(QEvent *event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void ProviderButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = signInPrimary(palette());
    // Grows to 101 % about its centre while hovered; drawn inside its bounds.
    const qreal scale = 1.0 + 0.01 * m_hover;
    // The inset leaves room to grow: a button 300 by 40 has a shape of 296 by 38, which at full
    // hover gains about 1.5 at either side and 0.2 above and below.
    const QRectF full = QRectF(rect()).adjusted(2, 1, -2, -1);
    QRectF shape(QPointF(0, 0), full.size() * scale);
    shape.moveCenter(full.center());
    shape.adjust(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(signInAlpha(text, 0.05 + 0.04 * m_hover));
    QPen border(signInAlpha(text, 0.12), 1);
    // While hovered, the border is drawn twice: the plain one fades out as the gradient fades in.
    // The first pass also lays the fill, and the brush is then dropped so the translucent fill
    // does not double. At 0 the single pass below draws both fill and border.
    if (m_hover > 0) {
        QLinearGradient gradient(shape.topLeft(), shape.topRight());
        gradient.setColorAt(0, SplashArt::color(SplashArt::Tint::Indigo, m_hover));
        gradient.setColorAt(1, SplashArt::color(SplashArt::Tint::Teal, m_hover));
        border = QPen(QBrush(gradient), 1);
        painter.setPen(QPen(signInAlpha(text, 0.12 * (1 - m_hover)), 1));
        painter.drawRoundedRect(shape, 12, 12);
        painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(border);
    painter.drawRoundedRect(shape, 12, 12);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(NamedColors::color(NamedColor::Accent, palette()), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), 10.5, 10.5);
    }
    const QFont body = TextStyles::body(QFont::Medium);
    // The title grows with the shape; the logo keeps its fixed 18.
    const QFont font = Fonts::resized(body, Fonts::size(body) * scale);
    signInLogoAndTitle(painter, shape, this->text(), font, text,
                      [&](const QRectF &box) { SignInArt::paintProviderLogo(painter, box, m_provider); });
}

} // namespace doduvadiv::app
