#pragma once

#include "memory/CustomerCalls.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <vector>

namespace doduvadiv {

// Four made-up customer companies with meeting histories, shown on the
// accounts screen until the user hides them. Every name and domain is fictional.
struct SampleAccounts {
    struct Entry {
        QString title;
        QDateTime date;
        QString summary;

        // The title followed by the date's default description.
        QString id() const;
        bool operator==(const Entry &) const = default;
    };

    // The four sample company domains.
    static const QSet<QString> &domains();
    // Exact, case-sensitive membership of the company's domain (Company::isSample).
    static bool isSample(const CustomerCalls::Company &company) { return domains().contains(company.domain); }

    // Meeting dates relative to `now`; fresh meeting ids on every call.
    static std::vector<CustomerCalls::Company> companies(const QDateTime &now);
    // The sample company's meetings as titled entries; empty for any other company.
    static std::vector<Entry> timeline(const CustomerCalls::Company &company);
};

} // namespace doduvadiv
