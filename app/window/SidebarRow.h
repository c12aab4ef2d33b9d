#pragma once

#include "model/navigation/MainNavigation.h"

#include <QAbstractButton>

namespace doduvadiv::app {

// One section of the sidebar: icon, title and, from 1 up, a count badge on
// the right. Painted with the sidebar and home colours of the current
// palette. Clicking runs the row's select action (the button's clicked()).
// Main thread.
class SidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;

    explicit SidebarRow(MainNavigation::Section section, QWidget *parent = nullptr);

    MainNavigation::Section section() const { return m_section; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    int badge() const { return m_badge; }
    void setBadge(int badge);
    bool hovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    MainNavigation::Section m_section;
    bool m_selected = false;
    int m_badge = 0;
    bool m_hovered = false;
};

// The small square buttons that hide and show the sidebar.
class SidebarGhostButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SidebarGhostButton(const QString &symbol, const QString &toolTip, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }
    bool hovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    bool m_hovered = false;
};

} // namespace doduvadiv::app
