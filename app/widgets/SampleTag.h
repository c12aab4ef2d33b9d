#pragma once

#include <QLabel>

namespace doduvadiv::app {

// "Sample" on a capsule, marking the sample meeting's card. Main thread.
class SampleTag : public QLabel {
    Q_OBJECT
public:
    explicit SampleTag(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace doduvadiv::app
