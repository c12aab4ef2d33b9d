#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

// The notice above the sample meeting's detail: what the sample is, and a
// button that goes back to the meetings and deletes it (no confirmation:
// the sample holds nothing of the user's). Main thread.
class SampleMeetingBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString text =
        QStringLiteral("This is a made-up meeting that shows what Doduvadiv saves after a call: the recap, action "
                       "items, terms explained and the transcript. Your own meetings appear here after you record them.");

    SampleMeetingBanner(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);

    QPushButton *deleteButton() const { return m_delete; }
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    QLabel *m_icon;
    QLabel *m_text;
    QPushButton *m_delete;
};

} // namespace doduvadiv::app
