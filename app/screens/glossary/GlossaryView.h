#pragma once

#include "model/glossary/GlossaryRules.h"

#include "base/TaskHandle.h"

#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace doduvadiv {
class AppModel;
class GlossaryEntries;
class GlossaryFilterModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class GlossaryRow;
class LazyRows;
class TeamGlossaryList;

// The Glossary section: the terms hints explained in the meetings of the
// selected space, by filter ("To learn", "All", "Known", and the team's own
// glossary for a user in a team) and search, one card per term; a button
// turns the space's glossary into a guide for new joiners. Keeps only the
// filter ("glossaryFilter"). Main thread.
class GlossaryView : public QWidget {
    Q_OBJECT
public:
    using Filter = GlossaryFilter;

    GlossaryView(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);
    ~GlossaryView() override;

    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    QLineEdit *searchField() const { return m_search; }
    QPushButton *guideButton() const { return m_guide; }
    QString titleText() const;
    QStringList segmentTitles() const;
    int filterMaximumWidth() const;
    GlossaryFilterModel *terms() const { return m_terms; }
    GlossaryEntries *entries() const { return m_entries; }
    LazyRows *list() const { return m_list; }
    // Present while the team list shows.
    TeamGlossaryList *teamList() const { return m_team; }
    // The empty state's texts while it shows; empty otherwise.
    QString emptyTitle() const;
    QString emptyDescription() const;
    // The row widget of a term that is on screen.
    GlossaryRow *rowFor(const QString &key) const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildSegments();
    void loadTeamGlossary();
    bool teamActive() const;

    QPointer<AppModel> m_model;
    QPalette m_shownPalette;
    MainNavigation &m_nav;
    Filter m_filter;
    GlossaryEntries *m_entries;
    GlossaryFilterModel *m_terms;
    QSet<QString> m_expanded;
    bool m_holdRefresh = false;
    QLabel *m_title;
    QLineEdit *m_search;
    QPushButton *m_guide;
    QWidget *m_segments;
    QButtonGroup *m_segmentGroup;
    QList<Filter> m_shownSegments;
    QStackedWidget *m_stack;
    LazyRows *m_list;
    QWidget *m_empty;
    QLabel *m_emptyTitle;
    QLabel *m_emptyDescription;
    TeamGlossaryList *m_team = nullptr;
    TaskHandle m_load;
};

} // namespace doduvadiv::app
