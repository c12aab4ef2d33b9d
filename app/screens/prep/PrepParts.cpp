/*
 * Draws and builds the small pieces the Prep screens share: a rounded panel, a label tied to a
 * named colour, and functions that return ready-made widgets. Colours are named and resolved
 * against a palette, so the panel and hairline look theirs up at each paint and the label does so
 * on each palette change. The functions give each new widget to the parent passed in, which then
 * owns it.
 */
#include "screens/prep/PrepParts.h"

#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

PrepPanel::PrepPanel(QWidget *parent) : QWidget(parent) {}

void PrepPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole outline
    // inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0
    // to 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, palette().color(QPalette::Base));
    QColor line = NamedColors::color(NamedColor::Label, palette());
    line.setAlphaF(0.08f);
    p.setPen(QPen(line, 1));
    p.drawPath(path);
}

PrepLabel::PrepLabel(const QString &text, const QFont &font, NamedColor tone, QWidget *parent)
    : QLabel(text, parent), m_tone(tone) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    applyTone();
}

void PrepLabel::setTone(NamedColor tone) {
    if (tone == m_tone)
        return;
    m_tone = tone;
    applyTone();
}

void PrepLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    // applyTone ends in setPalette, which sends this same event again; the flag stops that inner
    // event from calling applyTone without end.
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyTone();
}

void PrepLabel::applyTone() {
    // Setting the colour is itself a palette change.
    m_applying = true;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(m_tone, pal));
    setPalette(pal);
    m_applying = false;
}

namespace {

class Hairline : public QWidget {
public:
    explicit Hairline(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QColor line = NamedColors::color(NamedColor::Label, palette());
        line.setAlphaF(0.10f);
        QPainter(this).fillRect(rect(), line);
    }
};

} // namespace

namespace PrepParts {

QWidget *divider(QWidget *parent) { return new Hairline(parent); }

QWidget *sectionTitle(const QString &text, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 0);
    col->addWidget(new PrepLabel(text, TextStyles::title3(QFont::DemiBold), NamedColor::Label, box));
    return box;
}

QPushButton *linkButton(const QString &text, const QFont &font, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setFont(font);
    b->setCursor(Qt::PointingHandCursor);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Link, pal));
    b->setPalette(pal);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    return b;
}

QPushButton *prominentButton(const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setDefault(true); // the prominent style; the page is no dialog, so Return stays ours
    return b;
}

// The parent must not be null here: the colour comes from its palette, and its pixel ratio lets
// the picture be rendered for the screen's density.
QLabel *symbol(const QString &name, NamedColor tone, int size, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setPixmap(Symbols::pixmap(name, size, NamedColors::color(tone, parent->palette()), parent->devicePixelRatioF()));
    return l;
}

} // namespace PrepParts

} // namespace doduvadiv::app
