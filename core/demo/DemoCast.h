#pragma once

#include <QString>
#include <vector>

// Every made-up name of the demo data, once: people, the company, its
// customers and its projects. Every demo record takes its names from here,
// so a role reads the same on every screen. Addresses are under ".example".
namespace doduvadiv::DemoCast {

struct Person {
    QString first;
    QString last;
    QString full() const { return first + QLatin1Char(' ') + last; }
    // The first name in lower case at the domain.
    QString email(const QString &domain) const { return first.toLower() + QLatin1Char('@') + domain; }
};

// The demo company: the team workspace's name and its mail domain.
inline const QString company = QStringLiteral("Tallybird");
inline const QString companyDomain = QStringLiteral("tallybird.example");

// A teammate's address: first name in lower case at the company's domain.
inline QString teamEmail(const Person &person) { return person.email(companyDomain); }

inline const Person demoUser{QStringLiteral("Maya"), QStringLiteral("Lindqvist")};
inline const Person standupHost{QStringLiteral("Priya"), QStringLiteral("Raman")};
inline const Person migrationEngineer{QStringLiteral("Tomas"), QStringLiteral("Okafor")};
inline const Person rollbackOwner{QStringLiteral("Lena"), QStringLiteral("Brandt")};
inline const Person dashboardEngineer{QStringLiteral("Ravi"), QStringLiteral("Menon")};
inline const Person planningAttendee{QStringLiteral("Carla"), QStringLiteral("Jimenez")};
inline const Person designReviewer{QStringLiteral("Jonah"), QStringLiteral("Weiss")};
inline const Person platformEngineer{QStringLiteral("Sofia"), QStringLiteral("Marin")};
inline const Person accountExecutive{QStringLiteral("Nadia"), QStringLiteral("Haddad")};
inline const Person financeLead{QStringLiteral("Owen"), QStringLiteral("Price")};

// Projects, products and vendors the demo week talks about.
inline const QString migrationProject = QStringLiteral("Keystone");
inline const QString oldLedger = QStringLiteral("Ledgerline");
inline const QString analyticsVendor = QStringLiteral("Quantaview");
inline const QString checkoutFlag = QStringLiteral("Beacon");
inline const QString dashboardProject = QStringLiteral("Lighthouse");
inline const QString webhookProject = QStringLiteral("Relay");
inline const QString oneTapCheckout = QStringLiteral("Quickpath");

// A customer company: its name, its domain and its contacts (the local part
// of a contact's address is the first name in lower case).
struct Customer {
    QString name;
    QString domain;
    std::vector<Person> contacts;
};

// The largest customer first, then the six others.
inline const std::vector<Customer> &customers() {
    static const std::vector<Customer> list{
        {QStringLiteral("Lumen Freight"),
         QStringLiteral("lumen-freight.example"),
         {{QStringLiteral("Alicia"), QStringLiteral("Torres")}, {QStringLiteral("Ben"), QStringLiteral("Kowalski")}}},
        {QStringLiteral("Cobalt Bakery"),
         QStringLiteral("cobalt-bakery.example"),
         {{QStringLiteral("Hana"), QStringLiteral("Sato")}}},
        {QStringLiteral("Fernway Travel"),
         QStringLiteral("fernway-travel.example"),
         {{QStringLiteral("Marcus"), QStringLiteral("Bell")}, {QStringLiteral("Ines"), QStringLiteral("Duarte")}}},
        {QStringLiteral("Orchid Health"),
         QStringLiteral("orchid-health.example"),
         {{QStringLiteral("Samuel"), QStringLiteral("Reyes")}}},
        {QStringLiteral("Pebble Goods"),
         QStringLiteral("pebble-goods.example"),
         {{QStringLiteral("Yara"), QStringLiteral("Nilsen")}}},
        {QStringLiteral("Tidewater Labs"),
         QStringLiteral("tidewater-labs.example"),
         {{QStringLiteral("Felix"), QStringLiteral("Grant")}, {QStringLiteral("Mei"), QStringLiteral("Chen")}}},
        {QStringLiteral("Alder Studio"),
         QStringLiteral("alder-studio.example"),
         {{QStringLiteral("Oscar"), QStringLiteral("Lund")}}},
    };
    return list;
}
inline const Customer &largestCustomer() { return customers().front(); }

} // namespace doduvadiv::DemoCast
