#pragma once

#include <QWidget>

class QTimer;

namespace doduvadiv::app {

// A small turning arc for work in progress; it turns only while shown. Main thread.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size = 12, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_step = 0;
};

} // namespace doduvadiv::app
