/*
 * Draws small tinted symbols and holds the blank trimming and the divider line that the guide
 * screens share. A symbol keeps a tint function instead of a colour and resolves it against the
 * palette at each paint.
 */
#include "screens/guides/GuideParts.h"

#include "widgets/Symbols.h"

#include <QFrame>
#include <QPainter>

namespace doduvadiv::app {

GuideSymbol::GuideSymbol(const QString &name, int size, int frame, Tint tint, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_tint(std::move(tint)) {
    setFixedSize(frame, frame);
}

GuideSymbol::Tint GuideSymbol::tint(HomeColor role) {
    return [role](const QPalette &p) { return HomeColors::color(role, p); };
}
GuideSymbol::Tint GuideSymbol::tint(NamedColor name) {
    return [name](const QPalette &p) { return NamedColors::color(name, p); };
}

void GuideSymbol::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    update();
}

void GuideSymbol::paintEvent(QPaintEvent *) {
    if (!m_shown)
        return;
    const QPixmap picture = Symbols::pixmap(m_name, m_size, m_tint(palette()), devicePixelRatioF());
    if (picture.isNull())
        return;
    QPainter p(this);
    // Centred by the logical size, not the pixmap's own pixels: a symbol of 18 in a frame of 24
    // starts 3 from the left and top.
    p.drawPixmap((width() - m_size) / 2, (height() - m_size) / 2, picture);
}

QString GuideParts::trimSpacesAndTabs(const QString &text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype from = 0;
    qsizetype to = text.size();
    // For " \tHi " from stops at 2 and to at 4, giving "Hi"; text of blanks alone ends with both
    // equal and gives an empty string.
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QWidget *GuideParts::divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace doduvadiv::app
