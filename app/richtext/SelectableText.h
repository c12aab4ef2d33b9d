#pragma once

#include "richtext/MenuTextView.h"

#include <QColor>
#include <QFont>
#include <QHash>

namespace doduvadiv::app {

// A plain string as selectable, read-only text with the shared context menu,
// sized to its text at the width it is given (480 points without one). Markup
// in it shows as written. An update that changes only the source keeps the
// text and the selection. Without a colour of its own the text takes the
// palette's, and follows it from light to dark. Main thread.
class SelectableText : public MenuTextView {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 480;

    explicit SelectableText(QWidget *parent = nullptr);
    SelectableText(const QFont &font, QWidget *parent);

    // Sets the source; sets text, font and colour again unless all three are
    // unchanged. An invalid colour follows the palette.
    void update(const QString &text, const QFont &font, const QColor &color, const TextSource &textSource);
    // A new text in the font and colour it has.
    void setText(const QString &text);
    QString text() const { return toPlainText(); }
    QColor color() const { return m_color; }

    // The height at `width` (default width for none); absent for a width that
    // is not positive or not finite.
    std::optional<int> heightFor(std::optional<qreal> width) const;
    // The larger of the used height raised to a whole point and 0.9 of the font's bounding height.
    static int fittedHeight(qreal used, qreal fontHeight);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void replaceText(const QString &text);

    QColor m_color;
    bool m_cursorAtStart = true;
    // Measured heights by width, for the current text and font: rows ask often.
    mutable QHash<int, int> m_heights;
};

} // namespace doduvadiv::app
