/*
 * Builds the small widgets the setup screens share: tinted symbols, text in a named colour, links,
 * and a line for the outcome of a check. SetupParts::symbol turns a name and a colour into a
 * pixmap, and SymbolView calls it on each paint, so symbols pick up the current palette by
 * themselves. ToneLabel and LinkLabel store their colour in the palette or the HTML instead, and
 * so redo it when the palette changes. ProblemLine and symbolLabel each put a SymbolView beside a
 * ToneLabel.
 */
#include "widgets/SetupParts.h"

#include "widgets/Fonts.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>

namespace doduvadiv::app {

namespace {

// Drawn in black on a 24-unit grid; the tint replaces the colour. Filled
// symbols cut their mark out with the even-odd rule, so it shows the background.
const QHash<QString, QByteArray> &ownSymbols() {
    static const QHash<QString, QByteArray> svgs = {
        {QStringLiteral("key"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="8" cy="15" r="4.5"/><path d="M11.2 11.8 20 3M16.5 6.5l3 3M14 9l2 2"/></svg>)"},
        {QStringLiteral("brain"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M12 4.5a3 3 0 0 0-5.2 1.6A3 3 0 0 0 4.6 11a3 3 0 0 0 1.6 5.2A3 3 0 0 0 12 19.5zM12 4.5a3 3 0 0 1 5.2 1.6 3 3 0 0 1 2.2 4.9 3 3 0 0 1-1.6 5.2A3 3 0 0 1 12 19.5M8.5 9.5h1.5M14 14h1.5"/></svg>)"},
        {QStringLiteral("bolt"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M13.5 2.5 4.5 14h7l-1 7.5 9-11.5h-7z"/></svg>)"},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4 12a8 8 0 0 1 14-5.3M18.5 2.5v4.5H14M20 12a8 8 0 0 1-14 5.3M5.5 21.5V17H10"/></svg>)"},
        {QStringLiteral("arrow.down.circle"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9.5"/><path d="M12 7v10M8 13l4 4 4-4"/></svg>)"},
        {QStringLiteral("arrow.clockwise"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M20 12a8 8 0 1 1-2.4-5.7M20 3.5V9h-5.5"/></svg>)"},
        {QStringLiteral("server.rack"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="4" width="18" height="6.5" rx="1.5"/><rect x="3" y="13.5" width="18" height="6.5" rx="1.5"/><path d="M7 7.25h.01M7 16.75h.01"/></svg>)"},
        {QStringLiteral("checkmark.circle.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="#000" fill-rule="evenodd" d="M12 2a10 10 0 1 0 0 20 10 10 0 1 0 0-20zM6.3 12.6 7.8 11.1 10.5 13.8 16.2 8.1 17.7 9.6 10.5 16.8z"/></svg>)"},
        {QStringLiteral("exclamationmark.triangle.fill"),
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="#000" fill-rule="evenodd" d="M12 2.5 1.5 21h21zM11 9h2v6.5h-2zM11 17h2v2h-2z"/></svg>)"},
    };
    return svgs;
}

} // namespace

QPixmap SetupParts::symbol(const QString &name, int size, const QColor &tint, qreal devicePixelRatio) {
    // Looked up before the shared symbols, so a name added to this table hides a shared one of the
    // same name.
    const auto svg = ownSymbols().constFind(name);
    if (svg == ownSymbols().cend())
        return Symbols::pixmap(name, size, tint, devicePixelRatio);
    // Sized in device pixels: 15 at a ratio of 1.5 gives 22.5, rounded to 23. The minimum of 1
    // keeps the pixmap paintable at size 0.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap picture(pixels, pixels);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        QSvgRenderer(*svg).render(&painter);
        // SourceIn keeps the alpha already painted and takes the colour from the tint, so with an
        // opaque tint a half-covered black edge becomes a half-covered tinted one and clear parts
        // stay clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), tint);
    }
    // Set only after painting, so that the painter and picture.rect() above both count in device
    // pixels; from here on the picture draws at its logical size.
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

ToneLabel::ToneLabel(const QString &text, const QFont &font, NamedColor tone, QWidget *parent)
    : QLabel(text, parent), m_tone(tone) {
    setFont(font);
    setWordWrap(true);
    // Plain text, so that a message holding angle brackets is shown as written and not read as
    // HTML.
    setTextFormat(Qt::PlainText);
    applyTone();
}

void ToneLabel::setTone(NamedColor tone) {
    m_tone = tone;
    applyTone();
}

// The colour was set on this label's own palette, so it no longer follows the application by
// itself and has to be worked out again.
void ToneLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyTone();
}

void ToneLabel::applyTone() {
    // Only the text colour: setting it triggers one more PaletteChange, which finds it unchanged.
    const QColor wanted = NamedColors::color(m_tone, palette());
    if (palette().color(QPalette::WindowText) == wanted)
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, wanted);
    setPalette(p);
}

SymbolView::SymbolView(const QString &name, int size, NamedColor tone, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_tone(tone) {
    setFixedSize(size, size);
}

void SymbolView::set(const QString &name, NamedColor tone) {
    m_name = name;
    m_tone = tone;
    update();
}

void SymbolView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QPixmap picture =
        SetupParts::symbol(m_name, m_size, NamedColors::color(m_tone, palette()), devicePixelRatioF());
    if (!picture.isNull())
        painter.drawPixmap(0, 0, picture);
}

ToneLabel *SetupParts::caption(const QString &text, QWidget *parent) {
    return new ToneLabel(text, TextStyles::caption(), NamedColor::SecondaryLabel, parent);
}

QWidget *SetupParts::symbolLabel(const QString &symbol, const QString &text, const QFont &font, QWidget *parent,
                                 NamedColor tone) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A quarter larger than the text: a font size of 13 gives 16.25, so 16.
    const int size = qRound(Fonts::size(font) * 1.25);
    // The default tone gives an accent symbol beside plain text; with another tone, such as
    // Orange, symbol and text share it.
    layout->addWidget(new SymbolView(symbol, size, tone == NamedColor::Label ? NamedColor::Accent : tone, row), 0,
                      Qt::AlignTop);
    auto *label = new ToneLabel(text, font, tone, row);
    label->setObjectName(QStringLiteral("text"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label, 1, Qt::AlignTop);
    return row;
}

QFont SetupParts::largeTitle() { return Fonts::system(26, QFont::Bold); }

void SetupParts::makeProminent(QPushButton *button) {
    QPalette p = button->palette();
    // Filled only while it can be pressed: disabled, it keeps the plain
    // disabled look, so a held-back action does not look ready.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Button, NamedColors::color(NamedColor::Accent, p));
        p.setColor(group, QPalette::ButtonText, Qt::white);
    }
    p.setColor(QPalette::Disabled, QPalette::ButtonText, NamedColors::color(NamedColor::TertiaryLabel, p));
    button->setPalette(p);
    QFont font = button->font();
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
}

void SetupParts::scrollIntoView(QWidget *widget) {
    QScrollArea *area = nullptr;
    // Starts at the parent, so a scroll area passed in does not find itself; a null widget skips
    // the loop and ends in the return below.
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    // A widget can sit in a scroll area yet outside its content, as a corner widget does, and then
    // there is nothing to scroll to.
    if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
        return;
    // Each layout pass asks its parent for one more; a few settle any step.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Asks for 16 pixels of room above and below; the position is read only now, after the layout
    // passes.
    area->ensureWidgetVisible(widget, 0, 16);
}

LinkLabel::LinkLabel(const QString &text, const QString &address, QWidget *parent)
    : QLabel(parent), m_text(text), m_address(address) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this off, a click emits linkActivated instead of opening the address, which is what
    // link() relies on.
    setOpenExternalLinks(false);
    render();
}

void LinkLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        render();
}

void LinkLabel::render() {
    // All three values go into one arg call, so a percent sign in the address is not taken for a
    // place marker: chained calls would put the link text into an address holding %2F. Escaping
    // turns a double quote into an entity, which cannot end the href early.
    const QString html = QStringLiteral("<a href=\"%1\" style=\"color:%3; text-decoration:none\">%2</a>")
                             .arg(m_address.toHtmlEscaped(), m_text.toHtmlEscaped(),
                                  NamedColors::color(NamedColor::Link, palette()).name());
    if (text() != html)
        setText(html);
}

QLabel *SetupParts::link(const QString &text, const QString &address, const QFont &font,
                         std::function<void(QString)> open, QWidget *parent) {
    auto *label = new LinkLabel(text, address, parent);
    label->setFont(font);
    // The label is the context object, so the connection and the stored function go when it does.
    // open must hold a function, because calling an empty std::function throws.
    QObject::connect(label, &QLabel::linkActivated, label, [open = std::move(open)](const QString &url) { open(url); });
    return label;
}

ProblemLine::ProblemLine(QWidget *parent)
    : QWidget(parent), m_symbol(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 15, NamedColor::Orange, this)),
      m_text(new ToneLabel(QString(), TextStyles::callout(), NamedColor::Orange, this)) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    // Hidden explicitly, so showing the parent later does not bring up an empty line.
    hide();
}

void ProblemLine::showProblem(const QString &text) {
    m_ok = false;
    m_symbol->set(QStringLiteral("exclamationmark.triangle.fill"), NamedColor::Orange);
    m_text->setTone(NamedColor::Orange);
    m_text->setText(text);
    show();
}

void ProblemLine::showSuccess(const QString &text) {
    m_ok = true;
    m_symbol->set(QStringLiteral("checkmark.circle.fill"), NamedColor::Green);
    m_text->setTone(NamedColor::Label);
    m_text->setText(text);
    show();
}

// ok() keeps the result of the last check, so it has a meaning only while an outcome is shown.
void ProblemLine::clear() {
    m_text->clear();
    hide();
}

// isHidden asks whether this line itself was hidden, not whether it can be seen, so the text is
// returned even while the window around it is not showing.
QString ProblemLine::text() const { return isHidden() ? QString() : m_text->text(); }

} // namespace doduvadiv::app
