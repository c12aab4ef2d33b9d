#pragma once

#include "widgets/ScreenTable.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class GlossaryEntries;
class MainNavigation;
class PracticeRound;
}

namespace doduvadiv::app {

class HistoryBlock;
class NewRoundBlock;
class OverviewBlock;
class ProgressBlock;
class QuestionCard;
class RoundSummary;
class WeakTermsBlock;

// The Prep page: practising the glossary of the selected space and getting
// ready for meetings. One scrolling column in one of three states: the start
// page, a running round, or the finished round's summary. The round's state
// and operations are the PracticeRound's; this only draws them. Takes a
// readiness request made elsewhere and shows the briefing the model asks
// for. Built anew each time the section shows. Main thread.
class QuizView : public QWidget {
    Q_OBJECT
public:
    // In demo mode, any value starts a practice round when the page first
    // shows; "answer" also answers its first question.
    static inline const QString quizDemoKey = QStringLiteral("quizDemo");

    // Takes over `entries`, the cached glossary index of the selected space.
    // The briefing sheet comes from `screens`.
    QuizView(AppModel &model, GlossaryEntries *entries, MainNavigation &nav, const ScreenTable &screens,
             QWidget *parent = nullptr);
    ~QuizView() override;

    PracticeRound *round() const { return m_round; }

    // The two places at the top of the start page, in their order: the
    // meeting prep cards, then the study guide panel. Each shows while its
    // widget does (the guide only with a guide or something got wrong).
    void placeMeetingCards(QWidget *cards);
    void placeStudyGuide(QWidget *panel);

    // What the page shows, for tests and the benchmark.
    QWidget *startPage() const { return m_start; }
    QWidget *meetingsPlace() const { return m_meetingsPlace; }
    QWidget *studyGuidePlace() const { return m_guidePlace; }
    QWidget *practiceTitle() const { return m_practiceTitle; }
    QWidget *overviewPanel() const { return m_overviewPanel; }
    OverviewBlock *overview() const { return m_overview; }
    QWidget *weakPanel() const { return m_weakPanel; }
    WeakTermsBlock *weakTerms() const { return m_weak; }
    NewRoundBlock *newRound() const { return m_newRound; }
    QWidget *historyPanel() const { return m_historyPanel; }
    HistoryBlock *history() const { return m_history; }
    QWidget *roundPage() const { return m_roundPage; }
    ProgressBlock *progress() const { return m_progress; }
    QuestionCard *card() const { return m_card; }
    RoundSummary *summary() const { return m_summary; }
    QDialog *briefingSheet() const { return m_sheet; }
    // Works the start page out again from the model (every change of what it reads).
    void refreshStart();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void followQuestion();
    void followBriefing();
    void startDemoRound();
    bool guideWanted() const;

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    const ScreenTable &m_screens;
    GlossaryEntries *m_entries;
    PracticeRound *m_round;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QWidget *m_start;
    QWidget *m_meetingsPlace;
    QWidget *m_guidePlace;
    QWidget *m_practiceTitle;
    QWidget *m_overviewPanel;
    OverviewBlock *m_overview;
    QWidget *m_weakPanel;
    WeakTermsBlock *m_weak;
    NewRoundBlock *m_newRound;
    QWidget *m_historyPanel;
    HistoryBlock *m_history;
    QWidget *m_roundPage;
    ProgressBlock *m_progress;
    QVBoxLayout *m_cardPlace;
    QuestionCard *m_card = nullptr;
    RoundSummary *m_summary;
    QPointer<QDialog> m_sheet;
    bool m_shown = false;
};

} // namespace doduvadiv::app
