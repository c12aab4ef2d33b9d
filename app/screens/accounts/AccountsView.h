#pragma once

#include "model/accounts/CompanyFilterModel.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class AccountCard;
class AccountDetail;
class FilterTile;
class LazyRows;
class SampleAccountsBanner;

// The "Accounts" page of the main window: every outside company the user
// meets, as cards with status tiles, search and sort; the made-up samples
// with their banner before any real company exists; a question across all
// accounts; and a company's detail page in place of the list while one is
// open. Only the sort and the hidden samples outlive the page (settings
// "accountsSort" and "sampleAccountsHidden"). Main thread.
class AccountsView : public QWidget {
    Q_OBJECT

  public:
    using Company = CustomerCalls::Company;
    using Status = Company::Status;
    using Sort = CompanyFilterModel::Sort;

    static inline const QString title = QStringLiteral("Accounts");
    static inline const QString subtitle = QStringLiteral(
        "Every company you meet with, and how each relationship is going. Worked out on this computer from meeting "
        "invites.");
    static inline const QString askMenuTitle = QStringLiteral("Ask Across Accounts");
    static inline const QString askItem = QStringLiteral("Ask a Question…");
    static inline const QString popoverTitle = QStringLiteral("Ask across all accounts");
    static inline const QString questionPlaceholder = QStringLiteral("Which customers asked about pricing?");
    static inline const QString allTitle = QStringLiteral("All accounts");
    static inline const QString searchPlaceholder = QStringLiteral("Find a company or person");
    static inline const QString noMatch = QStringLiteral("No accounts match.");
    static inline const QString emptyTitle = QStringLiteral("No accounts yet");
    static inline const QString emptyText = QStringLiteral(
        "When you meet people from other companies, each company gets a card here with its people, its meetings and "
        "how often you talk. Meetings with only your own company don't count.");
    static inline const QString samplesHiddenKey = QStringLiteral("sampleAccountsHidden");

    explicit AccountsView(AppModel &model, QWidget *parent = nullptr);
    ~AccountsView() override;

    CompanyListModel *companies() const { return m_companies; }
    // The companies whose cards show, in order.
    CompanyFilterModel *shown() const { return m_shown; }

    Sort sort() const { return m_shown->sort(); }
    void setSort(Sort sort);
    std::optional<Status> filter() const { return m_shown->statusFilter(); }
    // A tile's action: the same status again clears the filter.
    void toggleFilter(std::optional<Status> status);
    bool samplesHidden() const { return m_companies->samplesHidden(); }
    void hideSamples();

    // The company whose page is shown, none while the list is.
    const std::optional<Company> &open() const { return m_open; }
    void openCompany(const Company &company);
    void closeCompany();
    AccountDetail *detail() const;

    bool asking() const { return m_asking; }
    void setAsking(bool asking);
    QString question() const;
    // Asks the question across all accounts, closes the popover, clears the question.
    void send();

    // Parts, for tests and the benchmark.
    QScrollArea *listFace() const { return m_scroll; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *sortPicker() const { return m_sort; }
    QToolButton *askButton() const { return m_askButton; }
    QFrame *popover() const { return m_popover; }
    QPlainTextEdit *questionField() const { return m_question; }
    QPushButton *sendButton() const { return m_send; }
    // "All accounts", then Active, Cooling off, Quiet.
    QList<FilterTile *> tiles() const { return m_tiles; }
    SampleAccountsBanner *banner() const { return m_banner; }
    QWidget *emptyState() const { return m_empty; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    LazyRows *grid() const { return m_grid; }
    // The cards on show, in order.
    QList<AccountCard *> cards() const;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildList();
    void buildPopover();
    void refreshFaces();
    void refreshTiles();
    void updateSendButton();
    void saveSort();
    // The demo scenes "account" and "first-run-account" open the first company, once.
    void openDemoCompany();

    AppModel &m_model;
    CompanyListModel *m_companies;
    CompanyFilterModel *m_shown;
    std::optional<Company> m_open;
    bool m_asking = false;
    bool m_sortUnsaved = false;
    bool m_demoCompanyPending = false;

    QStackedWidget *m_faces = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<AccountDetail> m_detail;
    QToolButton *m_askButton = nullptr;
    QFrame *m_popover = nullptr;
    QPlainTextEdit *m_question = nullptr;
    QPushButton *m_send = nullptr;
    SampleAccountsBanner *m_banner = nullptr;
    QWidget *m_listParts = nullptr; // tiles, search and sort, grid
    QList<FilterTile *> m_tiles;
    QLineEdit *m_search = nullptr;
    QComboBox *m_sort = nullptr;
    LazyRows *m_grid = nullptr;
    QLabel *m_noMatch = nullptr;
    QWidget *m_empty = nullptr;
};

} // namespace doduvadiv::app
