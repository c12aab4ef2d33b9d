/*
 * Draws names as overlapping circles and answers tooltip requests over them. The list of circles
 * is derived from the names and the limit on each call, and sizing, painting and hit testing all
 * use that list with the same left edges, so they agree on which circle is where.
 */
#include "widgets/FacePile.h"

#include "model/team/TeamPageRules.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace doduvadiv::app {

FacePile::FacePile(int size, int limit, QWidget *parent) : QWidget(parent), m_size(size), m_limit(limit) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void FacePile::setNames(const QStringList &names) {
    if (names == m_names)
        return;
    m_names = names;
    // The width depends on the number of names, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

QString FacePile::initials(const QString &name) { return TeamPageRules::initials(name); }

// With a limit of 3 and five names this gives three faces with a hue and a help text, then "+2"
// with neither. The missing hue makes that face gray, and the empty help keeps it without a
// tooltip.
std::vector<FacePile::Face> FacePile::faces() const {
    std::vector<Face> out;
    const qsizetype drawn = std::min<qsizetype>(m_names.size(), m_limit);
    for (qsizetype i = 0; i < drawn; ++i)
        out.push_back({initials(m_names[i]), TeamPageRules::hue(m_names[i]), m_names[i]});
    if (m_names.size() > drawn)
        out.push_back({QStringLiteral("+") + QString::number(m_names.size() - drawn), std::nullopt, {}});
    return out;
}

QStringList FacePile::faceTexts() const {
    QStringList out;
    for (const Face &f : faces())
        out << f.text;
    return out;
}

// Each face starts 78% of a diameter after the one before. At size 28 the left edges are 0, 22
// (from 21.84) and 44 (from 43.68).
int FacePile::faceX(int i) const { return int(std::lround(i * m_size * (1.0 - 0.22))); }

QSize FacePile::sizeHint() const {
    const int n = int(faces().size());
    // The last face counts at full width: three faces of size 28 need 44 + 28 = 72 pixels. Without
    // names the width is 0.
    return QSize(n == 0 ? 0 : faceX(n - 1) + m_size, m_size);
}

void FacePile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<Face> all = faces();
    QFont font = Fonts::system(0.38 * m_size, QFont::DemiBold);
    p.setFont(font);
    const QColor ring = HomeColors::color(HomeColor::Background, palette());
    // The last face first, so each lies on top of the one after it.
    for (int i = int(all.size()) - 1; i >= 0; --i) {
        const QRectF frame(faceX(i), 0, m_size, m_size);
        const QColor fill = all[size_t(i)].hue ? QColor::fromHsvF(float(*all[size_t(i)].hue), 0.45f, 0.62f)
                                               : QColor(Qt::gray);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(frame);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        // One pixel in, so the 2-pixel ring stays inside the face's own circle. In the background
        // colour it sets the face off from the one it covers.
        p.drawEllipse(frame.adjusted(1, 1, -1, -1));
        p.setPen(Qt::white);
        p.drawText(frame, Qt::AlignCenter, all[size_t(i)].text);
    }
}

bool FacePile::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::vector<Face> all = faces();
        // The topmost face under the pointer: the leftmost that contains it.
        for (int i = 0; i < int(all.size()); ++i) {
            if (help->pos().x() >= faceX(i) && help->pos().x() < faceX(i) + m_size) {
                if (all[size_t(i)].help.isEmpty())
                    break;
                QToolTip::showText(help->globalPos(), all[size_t(i)].help, this);
                return true;
            }
        }
        // Over the "+n" face or past the last one, a tooltip still open from another face is
        // closed.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace doduvadiv::app
