#pragma once

#include <QAbstractButton>
#include <QColor>

namespace doduvadiv::app {

// One status tile of the accounts screen: a dot, the title and a count, on a
// tinted rounded rectangle while selected. Main thread.
class FilterTile : public QAbstractButton {
    Q_OBJECT

  public:
    FilterTile(QString title, QColor color, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    int count() const { return m_count; }
    void setCount(int count);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The title as drawn: elided when the tile is too narrow for it and its count.
    QString shownTitle() const;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString m_title;
    QColor m_color;
    int m_count = 0;
    bool m_selected = false;
};

} // namespace doduvadiv::app
