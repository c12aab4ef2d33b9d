#pragma once

#include "widgets/ShapedLine.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace doduvadiv::app {

// A small capsule label with an optional symbol, tinted in one colour: people,
// tags and other short items. The text is shown as it is, on one line. Main thread.
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(QString text, QColor color, std::optional<QString> systemImage = std::nullopt, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    // Shows another text in another colour (a chip reused for another item).
    void set(const QString &text, const QColor &color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text's advance, rounded up; measured once per text and font.
    int textWidth() const;
    // The text shaped once per text and font: its advance and its glyphs.
    const ShapedLine &whole() const;
    // The label for `room` pixels: the whole text, or cut with an ellipsis
    // when narrower (kept until the room changes).
    const ShapedLine &label(int room);
    void forgetLabel();

    QString m_text;
    QColor m_color;
    std::optional<QString> m_image;
    mutable std::optional<ShapedLine> m_whole;
    ShapedLine m_cut;
    int m_cutRoom = -1; // the room m_cut was made for; -1: none
};

} // namespace doduvadiv::app
