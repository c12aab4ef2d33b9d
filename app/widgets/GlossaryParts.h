#pragma once

#include "widgets/Chip.h"
#include "widgets/NamedColors.h"
#include "widgets/RatingBadge.h"
#include "widgets/paint/PaintKey.h"

#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <optional>

class QLabel;
class QPainter;

namespace doduvadiv::app {

// The glossary's card: 12-point rounded corners on the control background,
// a hairline of the text colour at 6 % inside its edge.
class GlossaryCard : public QFrame {
    Q_OBJECT
public:
    explicit GlossaryCard(bool bordered, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_bordered;
};

// A rounded panel filled with one named colour at a low opacity: the
// person page's boxes, the org card, the briefing's ready check.
class TintedPanel : public QWidget {
    Q_OBJECT
public:
    TintedPanel(NamedColor color, qreal opacity, QWidget *parent = nullptr)
        : QWidget(parent), m_color(color), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NamedColor m_color;
    qreal m_opacity;
};

// A glossary card part's drawn copy (CardButton, CardBadge). Each paint
// compares a cheap stamp of what the part's look depends on; only a new
// stamp looks up the copy the card parts share by their colours, or draws it.
class CardCopy {
public:
    struct Stamp {
        QString shown; // text, and what else the part shows
        qint64 icon = 0;
        QSize size;
        qreal dpr = 1;
        bool enabled = true, active = true;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0, cardPalette = 0;
        QFont font;
        bool operator==(const Stamp &) const = default;
    };
    // `part`'s stamp with what it shows.
    static Stamp stamp(const QWidget *part, const QString &shown, qint64 icon = 0);
    // Whether `part` sits on a card's opaque fill, where a copy holds the pixels drawing on it gives.
    static bool onCard(const QWidget *part);
    // Draws `part` from its copy for `stamp`, made with `draw` when the parts have none.
    void paint(QWidget *part, const Stamp &stamp, const std::function<void(QPainter &)> &draw);

private:
    std::optional<Stamp> m_stamp;
    QPixmap m_copy;
    // The slow parts of the shared key, for m_stamp's font and colours.
    QString m_fontKey;
    std::optional<PaintKey> m_colours;
};

// A push button on a glossary card. At rest (not hovered, pressed or
// focused) it is drawn from a copy that the card's buttons of the same look
// share: drawn once over the card's opaque fill, its pixels are those drawing
// it on the card gives. Main thread.
class CardButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CardCopy m_copy;
};

// The rating badge on a glossary card, drawn from a shared copy as CardButton is.
class CardBadge : public RatingBadge {
    Q_OBJECT
public:
    using RatingBadge::RatingBadge;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CardCopy m_copy;
};

// A card's foot: a symbol, where the term came from and when it was seen,
// side by side as separate labels would stand (4 points after the symbol, 10
// before the date), in the secondary label colour of the palette it has.
// One widget that measures its texts once per change instead of three that
// each shape theirs again on every size query and paint. Main thread.
class MetaLine : public QWidget {
    Q_OBJECT
public:
    explicit MetaLine(QWidget *parent = nullptr);

    void set(const QString &symbol, const QString &source, const QString &seen);
    QString source() const { return m_source; }
    QString seen() const { return m_seen; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure();
    const QPixmap &symbolPixmap();

    QString m_symbol, m_source, m_seen;
    int m_symbolWidth = 0, m_symbolHeight = 0, m_sourceWidth = 0, m_seenWidth = 0, m_textHeight = 0;
    // The texts laid out once per change as drawing them in their boxes lays them out.
    QTextLayout m_sourceLayout, m_seenLayout;
    // The symbol drawn for the name, colour and pixel ratio it was made with.
    QPixmap m_pixmap;
    QString m_pixmapKey;
};

namespace GlossaryParts {
// A small push button with a symbol.
QPushButton *smallButton(const QString &title, const QString &symbol, QWidget *parent);
// The same as a card's button (CardButton).
CardButton *smallCardButton(const QString &title, const QString &symbol, QWidget *parent);
// The empty state: a symbol, a title and a description below it, centred.
struct EmptyState {
    QWidget *widget;
    QLabel *title;
    QLabel *description;
};
EmptyState emptyState(const QString &symbol, QWidget *parent);
// The palette changed (light to dark): every label under `root` coloured in
// a named colour of `from` takes that colour of `to`.
void recolour(QWidget *root, const QPalette &from, const QPalette &to);
} // namespace GlossaryParts

} // namespace doduvadiv::app

namespace doduvadiv::app {

// A chip that is a button: a click on it is its action.
class ChipButton : public Chip {
    Q_OBJECT
public:
    using Chip::Chip;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace doduvadiv::app
