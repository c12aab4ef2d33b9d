#pragma once

#include <QWidget>

namespace doduvadiv::app {

// A person's round avatar: up to two letters of a name (one of an address)
// on a tinted circle, 24 × 24 points. Main thread.
class Initials : public QWidget {
    Q_OBJECT
public:
    explicit Initials(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString letters() const { return m_letters; }
    QSize sizeHint() const override { return QSize(side, side); }

    static constexpr int side = 24;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_letters;
};

} // namespace doduvadiv::app
