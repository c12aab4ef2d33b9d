#pragma once

#include "learning/GettingStarted.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

// The getting-started checklist: a count, a progress bar and one row per
// step with a button for each open one. The full form (Tasks) lists all
// eight steps; the compact one (Home) the first three open ones and a link
// to the full list. Hidden, by its own button or because every step is done,
// it takes no space. Reads the progress again whenever it may have changed
// and each time it comes on screen. Main thread.
class GettingStartedCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactRows = 3;

    GettingStartedCard(AppModel &model, MainNavigation &nav, bool compact, QWidget *parent = nullptr);

    bool compact() const { return m_compact; }
    // Whether the page wants the card where it is (Home: no space selected;
    // Tasks: that, and the open tasks listed). True at first.
    void setPresent(bool present);
    // Whether the card shows: present, not hidden, not complete.
    bool wanted() const;
    // The steps listed, in order.
    QList<GettingStarted::Step> listedSteps() const { return m_listed; }
    QString countText() const;
    // A listed step's button; none for a done step.
    QPushButton *button(GettingStarted::Step step) const;
    QPushButton *allStepsButton() const { return m_allSteps; }
    QToolButton *hideButton() const { return m_hide; }
    QProgressBar *progressBar() const { return m_bar; }

    // The steps a card shows for a progress.
    static QList<GettingStarted::Step> steps(const GettingStarted::Progress &progress, bool compact);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void restyle();
    QWidget *row(GettingStarted::Step step, bool done, bool next);

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    bool m_compact;
    bool m_selfHidden = false;
    bool m_present = true;
    GettingStarted::Progress m_progress;
    QList<GettingStarted::Step> m_listed;
    QLabel *m_title;
    QLabel *m_count;
    QPushButton *m_allSteps = nullptr;
    QToolButton *m_hide;
    QProgressBar *m_bar;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
};

} // namespace doduvadiv::app
