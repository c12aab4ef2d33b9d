/*
 * Keeps the list of customer companies and turns a question about them into a request for Ask. The
 * list is made at the first read after a change and then served from m_companies until the
 * meetings or the profile change. askCustomers builds the request through the static helpers and
 * passes it on by signal, so it starts no conversation itself.
 */
#include "model/accounts/AccountActions.h"

#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/workspace/WorkspaceItems.h"

#include "demo/DemoServerRecords.h"

#include <algorithm>

namespace doduvadiv {

AccountActions::AccountActions(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(neighbours) {
    connect(m_n.workspace.meetings, &MeetingList::meetingsChanged, this, &AccountActions::invalidate);
    connect(m_n.workspace.data, &WorkspaceData::profileChanged, this, &AccountActions::invalidate);
}

// The flag is cleared before the signal, so a listener that reads at once gets a new list.
// References handed out earlier see their vector emptied here.
void AccountActions::invalidate() {
    m_fresh = false;
    m_companies.clear();
    Q_EMIT companiesChanged();
}

// Freshness has its own flag because an empty list is a valid result and shouldn't be worked out
// again at each read.
const std::vector<CustomerCalls::Company> &AccountActions::customerCompanies() const {
    if (m_fresh)
        return m_companies;
    if (m_n.workspace.demo) {
        const bool firstRun = m_n.workspace.demoScene && m_n.workspace.demoScene->startsWith(QStringLiteral("first-run"));
        m_companies = firstRun ? std::vector<Company>{}
                               : Demo::customerCompanies(m_n.workspace.meetings->meetings(), m_n.workspace.clock->now());
        m_fresh = true;
        return m_companies;
    }
    QStringList own;
    if (const auto &emails = m_n.workspace.data->profile().emails)
        own = QStringList(emails->cbegin(), emails->cend());
    // No team workspace is open in this build, so no team addresses.
    m_companies = CustomerCalls::companies(m_n.items->visibleMeetings()->meetings, own, {});
    m_fresh = true;
    return m_companies;
}

QString AccountActions::scope(const Company *company) {
    if (!company)
        return acrossAccounts;
    return QStringLiteral("Answer from my meetings with %1 (%2).")
        .arg(CustomerCalls::name(company->domain), company->domain);
}

// The prompt is the trimmed question, a blank line and the scope sentence; display keeps the
// question alone.
std::optional<AccountActions::Request> AccountActions::customerQuestion(const QString &text, const Company *company,
                                                                        const std::vector<Company> &all) {
    const QString q = text.trimmed();
    if (q.isEmpty())
        return std::nullopt;
    return Request{
        .prompt = q + QStringLiteral("\n\n") + scope(company), .display = q, .contextIDs = contextIDs(company, all)};
}

QStringList AccountActions::contextIDs(const Company *company, const std::vector<Company> &all) {
    if (company)
        return company->meetingIDs.mid(0, contextLimit);
    QStringList ids;
    for (const Company &c : all) {
        // Companies with 25, 10 and 12 meetings give 25, 10 and 5. Stopping at the limit also
        // keeps the length passed to mid above zero; a negative one would take the whole list.
        ids += c.meetingIDs.mid(0, contextLimit - ids.size());
        if (ids.size() >= contextLimit)
            break;
    }
    return ids;
}

void AccountActions::askCustomers(const QString &text, const std::optional<Company> &company) {
    // Across accounts only then is the list needed.
    static const std::vector<Company> none;
    // Both choices are existing const vectors, so the list is passed by reference; a temporary in
    // place of `none` would force a copy.
    const auto request = customerQuestion(text, company ? &*company : nullptr, company ? none : customerCompanies());
    if (!request)
        return;
    Q_EMIT askWanted(*request);
}

} // namespace doduvadiv
