#pragma once

// The user's terms as the speech benches say them: a context pack and
// sentences that name its terms.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace doduvadiv::bench {

// A context pack of 30 terms: one, two and three words; common words, names,
// acronyms and product words.
inline const QStringList kPack{
    "rollback plan",     "ledger migration",      "Kubernetes",        "Grafana",          "Terraform",
    "Postgres",          "NRR",                   "SLA",               "API gateway",      "feature flag",
    "canary release",    "incident review",       "customer churn",    "quarterly roadmap", "Priya",
    "Nadia",             "Okta",                  "Snowflake",         "data warehouse",   "load balancer",
    "service mesh",      "billing service",       "sprint planning",   "release train",    "single sign on",
    "net revenue retention", "root cause analysis", "design review board", "Zendesk",      "Q3 forecast"};

// Sentences naming one term each (its index in kPack); questions end in "?".
inline const QList<std::pair<QString, int>> kTermSentences{
    {"What is the rollback plan for the ledger migration?", 0},
    {"We need a rollback plan before Friday.", 0},
    {"The ledger migration starts next week.", 1},
    {"How long will the ledger migration take?", 1},
    {"We moved the services to Kubernetes last month.", 2},
    {"Is Kubernetes running in every region?", 2},
    {"The Grafana dashboards show the error rate.", 3},
    {"Can you share the Grafana link with the team?", 3},
    {"All of the infrastructure is written in Terraform.", 4},
    {"The Postgres database ran out of connections.", 5},
    {"Should we upgrade Postgres this quarter?", 5},
    {"Our NRR went up again this quarter.", 6},
    {"What was the NRR for the enterprise customers?", 6},
    {"The SLA says four hours for a response.", 7},
    {"Every request goes through the API gateway.", 8},
    {"Who owns the API gateway now?", 8},
    {"Turn it on behind a feature flag first.", 9},
    {"We will ship it as a canary release on Monday.", 10},
    {"The incident review is on Thursday afternoon.", 11},
    {"Did anyone write up the incident review?", 11},
    {"Customer churn fell to two percent.", 12},
    {"Why did customer churn go up in March?", 12},
    {"The quarterly roadmap is almost finished.", 13},
    {"Priya will take the next item.", 14},
    {"Could you ask Priya about the budget?", 14},
    {"Nadia is leading the hiring this spring.", 15},
    {"Everyone signs in with Okta now.", 16},
    {"The reports come out of Snowflake every morning.", 17},
    {"Where does the data warehouse get its numbers?", 18},
    {"The data warehouse is refreshed every night.", 18},
    {"Put a load balancer in front of both servers.", 19},
    {"The service mesh handles the retries for us.", 20},
    {"The billing service sends the invoices.", 21},
    {"Are we moving the billing service to the new cluster?", 21},
    {"Sprint planning takes about an hour.", 22},
    {"The release train leaves every two weeks.", 23},
    {"When is the next release train?", 23},
    {"Single sign on is ready for the pilot customers.", 24},
    {"Net revenue retention is the number the board watches.", 25},
    {"Do we have a root cause analysis for the outage?", 26},
    {"The root cause analysis is in the shared folder.", 26},
    {"The design review board meets on Tuesdays.", 27},
    {"Support tickets come in through Zendesk.", 28},
    {"Does the Q3 forecast include the new region?", 29},
    {"The Q3 forecast looks better than last year.", 29},
};

} // namespace doduvadiv::bench
