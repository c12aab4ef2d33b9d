#pragma once

#include <QWidget>

class QLabel;

namespace doduvadiv::app {

class ToneLabel;

// The title and subtitle every setup step begins with: the title large and
// bold, the subtitle below it in the secondary colour, wrapping onto as many
// lines as it needs, then 18 px of room. Main thread.
class StepHeader : public QWidget {
    Q_OBJECT
public:
    StepHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    QLabel *title() const { return m_title; }
    QLabel *subtitle() const;

private:
    QLabel *m_title;
    ToneLabel *m_subtitle;
};

} // namespace doduvadiv::app
