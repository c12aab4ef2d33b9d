#pragma once

#include <QLayout>
#include <QList>
#include <optional>
#include <vector>

namespace doduvadiv::app {

// Chips left to right at their ideal sizes, wrapped into lines; a chip wider
// than the width stands alone on its line and overflows it. Items of a line
// share its top edge. `spacing` is both the gap in a line and between lines.
// Answers a width it is offered with that width; with none it lays out 400
// points wide. Main thread.
class ChipFlow : public QLayout {
public:
    struct Line {
        QList<int> items; // indexes into the sizes
        qint64 width = 0;
        qint64 height = 0;
        bool operator==(const Line &) const = default;
    };

    // The one line breaker of the chip and flow layouts.
    static std::vector<Line> arrange(const QList<QSize> &sizes, qint64 width, int spacing);
    // The lines' total height, spacing between them.
    static qint64 height(const std::vector<Line> &lines, int spacing);
    // The size for an offered width (none: laid out 400 wide, as wide as its widest line).
    static QSize sizeThatFits(const QList<QSize> &sizes, std::optional<int> width, int spacing);
    // Each item's frame inside `bounds`.
    static QList<QRect> place(const QList<QSize> &sizes, const QRect &bounds, int spacing);

    static constexpr int unproposedWidth = 400;

    explicit ChipFlow(QWidget *parent = nullptr, int spacing = 6);
    ~ChipFlow() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override;

protected:
    // The ideal sizes of the items that take part (hidden ones do not).
    QList<QSize> sizes() const;

private:
    QList<QLayoutItem *> shown() const;
    QList<QLayoutItem *> m_items;
};

} // namespace doduvadiv::app
