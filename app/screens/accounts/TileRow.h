#pragma once

#include <QLayout>
#include <QList>

namespace doduvadiv::app {

// Equal tiles side by side while each gets its preferred width, else two to a
// row (and one to a row below that), so a narrow window stacks the status
// tiles instead of cutting their titles. Main thread.
class TileRow : public QLayout {
public:
    explicit TileRow(int spacing, QWidget *parent = nullptr);
    ~TileRow() override;

    // Tiles in one row at `width`: all of them, half of them, or one.
    int columns(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    int shown() const;
    int tileHeight() const;
    int widest() const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace doduvadiv::app
