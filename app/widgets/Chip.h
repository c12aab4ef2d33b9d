#pragma once

#include "widgets/ShapedLine.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace doduvadiv::app {

// What a chip shows and how it is drawn, for a widget that draws its chips
// itself: its text shaped once per text and font, cut with an ellipsis to
// the room it is drawn in. The font, device and direction are the caller's;
// it calls forget() when they change. Main thread.
class ChipFace {
public:
    ChipFace(QString text, QColor color, std::optional<QString> systemImage = std::nullopt);

    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    // Another text in another colour (a chip reused for another item); whether the text changed.
    bool set(const QString &text, const QColor &color);
    void forget();

    QSize sizeHint(const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const;
    // The capsule filling `rect`, its symbol and its text.
    void paint(QPainter &painter, const QRect &rect, const QFont &font, const QPaintDevice *device,
               Qt::LayoutDirection direction, qreal ratio);

private:
    // The text's advance, rounded up; measured once per text and font.
    int textWidth(const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const;
    const ShapedLine &whole(const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const;
    // The label for `room` pixels: the whole text, or cut with an ellipsis
    // when narrower (kept until the room changes).
    const ShapedLine &label(int room, const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction);

    QString m_text;
    QColor m_color;
    std::optional<QString> m_image;
    mutable std::optional<ShapedLine> m_whole;
    ShapedLine m_cut;
    int m_cutRoom = -1; // the room m_cut was made for; -1: none
};

// A small capsule label with an optional symbol, tinted in one colour: people,
// tags and other short items. The text is shown as it is, on one line. Main thread.
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(QString text, QColor color, std::optional<QString> systemImage = std::nullopt, QWidget *parent = nullptr);

    const QString &text() const { return m_face.text(); }
    const QColor &color() const { return m_face.color(); }
    // Shows another text in another colour (a chip reused for another item).
    void set(const QString &text, const QColor &color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ChipFace m_face;
};

} // namespace doduvadiv::app
