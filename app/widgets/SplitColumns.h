#pragma once

#include <QLayout>
#include <QList>
#include <functional>
#include <utility>
#include <vector>

namespace doduvadiv::app {

// Two columns side by side, a wider first and a narrower second, stacked
// first above second when the width is below `minWidth`. Only the first two
// items take part in two-column mode. The columns take the heights they need
// for their widths (height-for-width). Main thread.
class SplitColumns : public QLayout {
    Q_OBJECT
public:
    // The sizing and placing rules, pure: heights come from a callback.
    struct Geometry {
        double ratio = 0.62;
        int spacing = 32;
        int minWidth = 760;
        int stackedSpacing = 28;

        // The height of child `index` laid out `width` wide.
        using HeightFor = std::function<int(int index, int width)>;

        bool twoColumns(int width) const { return minWidth <= width; }
        // First = ratio × (width − spacing), rounded half away from zero; second the rest.
        std::pair<int, int> columns(int width) const;
        // The layout's height for a width (none given: minWidth).
        int height(int width, int count, const HeightFor &heightFor) const;
        // Where each child goes inside `bounds`; in two-column mode only the first two.
        std::vector<QRect> place(const QRect &bounds, int count, const HeightFor &heightFor) const;
    };

    explicit SplitColumns(Geometry geometry, QWidget *parent = nullptr);
    ~SplitColumns() override;

    const Geometry &columnGeometry() const { return m_geometry; }
    // True after the last placement stacked the columns.
    bool stacked() const { return m_stacked; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int itemHeight(int index, int width) const;

    Geometry m_geometry;
    QList<QLayoutItem *> m_items;
    bool m_stacked = false;
};

} // namespace doduvadiv::app
