#pragma once

#include "model/accounts/CompanyListModel.h"

#include <QSortFilterProxyModel>
#include <optional>

namespace doduvadiv {

// The companies whose cards the accounts screen shows: the list filtered by
// status and search text, then sorted. The sort is stable: companies that
// compare equal keep the list's order. Main thread.
class CompanyFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    using Company = CustomerCalls::Company;
    using Status = Company::Status;
    enum class Sort { Recent, Meetings, Name };

    static inline const QString sortKey = QStringLiteral("accountsSort");
    static QString rawValue(Sort sort);
    // A stored value that names no sort reads as the default, Recent.
    static Sort sortFrom(const QString &raw);

    explicit CompanyFilterModel(CompanyListModel *source, QObject *parent = nullptr);

    CompanyListModel *companies() const { return m_source; }
    const Company &company(int row) const;

    std::optional<Status> statusFilter() const { return m_status; }
    void setStatusFilter(std::optional<Status> status);
    // Kept as typed: not trimmed; a single space is a search too.
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    Sort sort() const { return m_sort; }
    void setSort(Sort sort);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

  private:
    void applySort();

    CompanyListModel *m_source;
    std::optional<Status> m_status;
    QString m_search;
    QString m_folded; // the search lower-cased in the user's locale
    Sort m_sort = Sort::Recent;
    QDateTime m_now; // one moment for a whole filtering pass
};

} // namespace doduvadiv
