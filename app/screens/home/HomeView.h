#pragma once

#include "widgets/ScreenTable.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace doduvadiv {
class AppModel;
class HomeData;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class ClampedText;
class GettingStartedCard;
class CoachingSection;
class DeadlinesSection;
class HomeAskBox;
class LatestRecapSection;
class LearnedSection;
class SplitColumns;
class TasksSection;
class UpNextSection;
class WordsSection;

// The Home section: greeting, date and the seven-day strip, the ask box, and
// two columns of sections (up next, deadlines, tasks; latest recap,
// coaching, what the daily review learned, words to learn), all for the space
// the window selects. Texts follow HomeData's once-per-turn updates; lists
// follow their rows; the ask box is never rebuilt. Coming on screen reads the
// calendar and missing deadlines. Shows the briefing sheet while the model
// names one. Main thread.
class HomeView : public QWidget {
    Q_OBJECT
public:
    // The briefing sheet comes from `screens`.
    HomeView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent = nullptr);
    ~HomeView() override;

    HomeData *data() const { return m_data; }
    QString greeting() const;
    QString dateLine() const;
    QStringList stripTexts() const;
    QStringList stripTooltips() const;
    HomeAskBox *askBox() const { return m_ask; }
    GettingStartedCard *checklist() const { return m_checklist; }
    SplitColumns *columns() const { return m_columns; }
    QScrollArea *scrollArea() const { return m_scroll; }
    UpNextSection *upNext() const { return m_upNext; }
    DeadlinesSection *deadlinesSection() const { return m_deadlines; }
    TasksSection *tasksSection() const { return m_tasks; }
    LatestRecapSection *latestRecap() const { return m_recap; }
    bool latestRecapShown() const;
    CoachingSection *coachingSection() const { return m_coaching; }
    LearnedSection *learnedSection() const { return m_learned; }
    WordsSection *wordsSection() const { return m_words; }
    // The open briefing sheet, if any.
    QDialog *briefingSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // The strip beside the greeting while both fit, under it when not.
    void fitHeader();
    void followBriefing();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    const ScreenTable &m_screens;
    HomeData *m_data;
    QScrollArea *m_scroll;
    QBoxLayout *m_header = nullptr;
    ClampedText *m_greeting;
    ClampedText *m_date;
    QList<ClampedText *> m_strip;
    HomeAskBox *m_ask;
    GettingStartedCard *m_checklist;
    SplitColumns *m_columns;
    UpNextSection *m_upNext;
    DeadlinesSection *m_deadlines;
    TasksSection *m_tasks;
    QWidget *m_recapBlock;
    LatestRecapSection *m_recap;
    CoachingSection *m_coaching;
    LearnedSection *m_learned;
    WordsSection *m_words;
    QPointer<QDialog> m_sheet;
};

} // namespace doduvadiv::app
