#pragma once

#include "widgets/ShapedLine.h"

#include <QColor>
#include <QWidget>
#include <limits>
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
    // The label shaped for `room` pixels (cut with an ellipsis when narrower
    // than the text): kept until the text, font or room changes.
    const ShapedLine &label(int room);
    void forgetLabel();

    QString m_text;
    QColor m_color;
    std::optional<QString> m_image;
    mutable int m_advance = -1;
    ShapedLine m_label;
    int m_labelRoom = notShaped; // the room m_label was cut for; wholeText when it is not cut
    static constexpr int notShaped = std::numeric_limits<int>::min(), wholeText = std::numeric_limits<int>::max();

};

} // namespace doduvadiv::app
