#pragma once

#include <QAbstractButton>

namespace doduvadiv::app {

// A clickable row whose content is laid out inside it: a soft rounded
// highlight in the surface colour behind the row while the pointer is over
// it or it is pressed; nothing else changes. Main thread.
class RowHoverStyle : public QAbstractButton {
    Q_OBJECT

  public:
    explicit RowHoverStyle(QWidget *parent = nullptr);

    bool hovered() const { return m_hovered; }
    // What the row draws behind its content now.
    bool highlighted() const { return m_hovered || isDown(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    bool m_hovered = false;
};

} // namespace doduvadiv::app
