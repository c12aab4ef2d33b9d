#pragma once

#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace doduvadiv {
class AppModel;
class MainNavigation;
class PeopleFilterModel;
class PeopleList;
struct OrgChart;
} // namespace doduvadiv

namespace doduvadiv::app {

class LazyRows;
class PersonDetail;

// The People section: everyone met in the meetings of the selected space,
// searchable by name, address and note, beside the chosen person's page; it
// opens the person another screen asks for (the model's person focus) and
// imports an org chart file. Main thread.
class PeopleView : public QWidget {
    Q_OBJECT
public:
    // Picks the org-chart file; an empty path is a cancel. Tests replace the dialog.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);
    static inline const QString fileFilter = QStringLiteral("Org chart (*.json *.JSON *.csv *.CSV)");

    PeopleView(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);

    QString titleText() const;
    QLineEdit *searchField() const { return m_search; }
    QPushButton *importButton() const { return m_import; }
    PeopleFilterModel *shown() const { return m_filter; }
    PeopleList *everyone() const { return m_people; }
    const std::optional<QString> &selection() const { return m_selection; }
    void select(const QString &personID);
    // The person the detail shows, none when it shows "No matches".
    PersonDetail *detail() const { return m_detail; }
    LazyRows *list() const { return m_list; }
    bool showsNoPeople() const;
    bool showsNoMatches() const;
    // The alert of the last rejected import while it is open.
    QMessageBox *alert() const { return m_alert; }
    void importOrgChart();
    // What the screen says after a chart came in.
    static QString importedText(const OrgChart &chart);
    QLabel *importedNotice() const { return m_imported; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void focus();

    QPointer<AppModel> m_model;
    QPalette m_shownPalette;
    MainNavigation &m_nav;
    PeopleList *m_people;
    PeopleFilterModel *m_filter;
    std::optional<QString> m_selection;
    bool m_holdRefresh = false;
    QLabel *m_title;
    QLineEdit *m_search;
    QLabel *m_imported;
    QPushButton *m_import;
    QStackedWidget *m_stack;
    QWidget *m_noPeople;
    QWidget *m_split;
    LazyRows *m_list;
    QStackedWidget *m_detailStack;
    QScrollArea *m_detailScroll;
    QWidget *m_noMatches;
    PersonDetail *m_detail = nullptr;
    QPointer<QMessageBox> m_alert;
};

} // namespace doduvadiv::app
