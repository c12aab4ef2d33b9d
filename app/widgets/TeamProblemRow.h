#pragma once

#include <QWidget>

class QLabel;

namespace doduvadiv::app {

// The team screens' inline failure row: a warning triangle and the text, in
// orange, wrapped over as many lines as it needs. Shown as plain text, as it
// came. Main thread.
class TeamProblemRow : public QWidget {
    Q_OBJECT
public:
    explicit TeamProblemRow(const QString &problem, QWidget *parent = nullptr);

    QString problem() const;
    void setProblem(const QString &problem);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace doduvadiv::app
