#pragma once

#include <QLayout>
#include <QList>
#include <optional>

namespace doduvadiv::app {

// Places its items left to right at their ideal sizes and wraps into further
// rows when the width runs out; the first item of a row is always placed,
// whatever its width. Items are never shrunk. `spacing` is both the gap between
// items and between rows. Main thread.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    // The size the items need at `width` (no width: one row).
    static QSize measure(const QList<QSize> &sizes, std::optional<int> width, int spacing);
    // Each item's frame inside `bounds`.
    static QList<QRect> place(const QList<QSize> &sizes, const QRect &bounds, int spacing);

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

private:
    QList<QSize> sizes() const;
    QList<QLayoutItem *> m_items;
};

} // namespace doduvadiv::app
