#pragma once

#include "widgets/ScreenTable.h"
#include "model/meetings/MeetingListModel.h"
#include "model/meetings/MeetingsFilter.h"
#include "model/navigation/MainNavigation.h"
#include "records/SpaceSuggester.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class LazyRows;
class MeetingCard;
class SpringFade;

// The meetings section while no meeting is open: a searchable grid of meeting
// cards over the selected space's meetings, a banner that files the
// suggested ones, and each card's menu (move, recap again, delete). A click
// on a card opens the meeting through the navigation. Main thread.
class MeetingsView : public QWidget {
    Q_OBJECT

public:
    // The share sheet comes from `screens`.
    MeetingsView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent = nullptr);

    QString titleText() const;
    QLineEdit *searchField() const { return m_search; }
    LazyRows *grid() const { return m_grid; }
    MeetingsFilter *rows() const { return m_filter; }
    bool showsEmptyState() const;
    bool showsBanner() const;
    QString bannerText() const;
    QPushButton *fileAllButton() const { return m_fileAll; }
    // Eases filing and dismissing over the grid.
    SpringFade *fade() const { return m_fade; }
    // The card alive for a meeting, if it is near the viewport.
    MeetingCard *card(const QString &meetingID) const;
    // The menu a card opened last.
    QMenu *lastMenu() const { return m_menu; }
    // Builds a card's menu (as a secondary click does) without showing it.
    QMenu *menuFor(const QString &meetingID);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void measureCards();
    void scheduleBanner();
    void updateBanner();
    // The shown meetings whose cards suggest a space, as they are now; how
    // many, gathering them only when asked.
    std::vector<MeetingRecord> suggestedMeetings() const;
    qint64 suggestedRows(std::vector<MeetingRecord> *meetings) const;
    void updateTitle();
    // The space a row's card suggests: kept by record stamp until the list,
    // the spaces or the dismissed suggestions change. A copy: binding a card
    // may lay out the grid, which asks again and may grow the table under a
    // reference.
    std::optional<SpaceSuggester::Suggestion> suggestion(int row) const {
        return suggestionAt(m_filter->mapToSource(m_filter->index(row, 0)).row());
    }
    // The kept one by the list's row, for a reader done with it before the next lookup.
    const std::optional<SpaceSuggester::Suggestion> &suggestionAt(int sourceRow) const;
    // Whether the list's row suggests a space (its card's height), read from
    // a table by the list's rows: a search's layout asks every row it shows.
    bool suggests(int sourceRow) const;
    void forgetSuggestions() const;
    void keepWhileListStands() const;

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    const ScreenTable &m_screens;
    MeetingListModel *m_list;
    MeetingsFilter *m_filter;
    QLabel *m_title;
    QLineEdit *m_search;
    QStackedWidget *m_stack;
    LazyRows *m_grid = nullptr;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QPushButton *m_fileAll;
    SpringFade *m_fade;
    std::array<int, 2> m_cardHeights; // without, with a suggestion
    QPointer<QMenu> m_menu;
    mutable QHash<quint64, std::optional<SpaceSuggester::Suggestion>> m_suggestions;
    mutable quint64 m_suggestionsRevision = 0;
    mutable std::vector<qint8> m_suggests; // by the list's row; -1: not asked yet
    bool m_bannerPending = false;
};

} // namespace doduvadiv::app
