#pragma once

#include <QPointer>
#include <QToolButton>

class QGraphicsOpacityEffect;

namespace doduvadiv::app {

class HoverRow;

// A row's small icon button in the accent colour: fully drawn while its
// nearest HoverRow is hovered, transparent otherwise (always drawn outside
// any row). Transparent, it keeps its place and stays reachable by keyboard
// and assistive tools: it is never hidden. Main thread.
class HoverButton : public QToolButton {
    Q_OBJECT
public:
    HoverButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    // What the button inherits: its row's hover, true without a row.
    bool hovered() const;
    qreal opacity() const;

protected:
    bool event(QEvent *event) override;

private:
    void findRow();
    void applyIcon();
    void applyOpacity();

    QString m_symbol;
    QPointer<HoverRow> m_row;
    QGraphicsOpacityEffect *m_effect;
};

} // namespace doduvadiv::app
