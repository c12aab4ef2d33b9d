/*
 * Holds the companies as a flat list and prepares lower-cased search texts and a collation key
 * beside each one, so that filtering and sorting need not convert text per comparison. Change
 * signals are gathered into one queued refresh, while the constructor and a change of the samples
 * setting refresh at once. The three vectors share one row index and are rebuilt together inside a
 * model reset.
 */
#include "model/accounts/CompanyListModel.h"

#include "model/accounts/AccountActions.h"

#include "memory/SampleAccounts.h"

#include <QCollator>
#include <QLocale>

namespace doduvadiv {

CompanyListModel::CompanyListModel(AccountActions *actions, std::shared_ptr<Clock> clock, QObject *parent)
    : QAbstractListModel(parent), m_actions(actions), m_clock(std::move(clock)) {
    connect(actions, &AccountActions::companiesChanged, this, [this] {
        // A burst of meeting changes (an import, a sync) makes the list once.
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A direct refresh in the meantime has cleared the flag and read the newest
                // companies, which leaves this queued call nothing to do.
                if (m_pending)
                    refresh();
            },
            Qt::QueuedConnection);
    });
    refresh();
}

int CompanyListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_all.size());
}

QVariant CompanyListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_all.size()))
        return {};
    const Company &c = m_all[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return c.name();
    case DomainRole:
        return c.domain;
    case MeetingCountRole:
        return qlonglong(c.meetingCount());
    case LastMeetingRole:
        return c.lastMeeting;
    case SampleRole:
        return c.isSample();
    default:
        return {};
    }
}

QHash<int, QByteArray> CompanyListModel::roleNames() const {
    return {{Qt::DisplayRole, "name"},
            {DomainRole, "domain"},
            {MeetingCountRole, "meetingCount"},
            {LastMeetingRole, "lastMeeting"},
            {SampleRole, "sample"}};
}

void CompanyListModel::setSamplesHidden(bool hidden) {
    if (hidden == m_samplesHidden)
        return;
    m_samplesHidden = hidden;
    refresh();
}

int CompanyListModel::count(Status status) const {
    // Read once, so that all companies are counted against the same moment.
    const QDateTime now = m_clock->now();
    return int(std::count_if(m_all.begin(), m_all.end(), [&](const Company &c) { return c.status(now) == status; }));
}

void CompanyListModel::refresh() {
    // Cleared before the companies are read, so a change signalled during the rebuild queues
    // another refresh.
    m_pending = false;
    beginResetModel();
    m_all = m_actions ? m_actions->customerCompanies() : std::vector<Company>{};
    // Real companies always replace the samples, whatever the key holds.
    if (m_all.empty() && !m_samplesHidden)
        m_all = SampleAccounts::companies(m_clock->now());
    const QLocale locale;
    // Sort keys can be compared only when they come from collators set up alike, so one collator
    // makes the keys of all rows.
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_search.clear();
    m_nameKeys.clear();
    m_search.reserve(m_all.size());
    m_nameKeys.reserve(m_all.size());
    for (const Company &c : m_all) {
        const QString name = c.name();
        // One entry per company goes into each vector, in the order of m_all, to keep the row
        // index valid. A company with three people gets five texts.
        QStringList texts{locale.toLower(name), locale.toLower(c.domain)};
        for (const CustomerCalls::Contact &p : c.people)
            texts.append(locale.toLower(p.name));
        m_search.push_back(std::move(texts));
        m_nameKeys.push_back(collator.sortKey(name));
    }
    endResetModel();
    Q_EMIT refreshed();
}

} // namespace doduvadiv
