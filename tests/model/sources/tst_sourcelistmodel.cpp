// The sources' list model: each change of the list reaches views as the
// row signals of what changed, and the rows always match the list.
#include "support/TestMain.h"
#include "model/sources/SourceListModel.h"

#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

using Status = MCPSource::Status;

// "name" connected and on; "name-" switched off; "name?" needing sign-in;
// "name+" with one tool.
MCPSource source(QString shorthand) {
    MCPSource s;
    s.status = Status::Connected;
    s.enabled = true;
    // At most one mark counts, the last character. It is still on the string here, so the tool's
    // name is built from chopped(1): "wiki+" gives "mcp__wiki__search".
    if (shorthand.endsWith(u'-'))
        s.enabled = false;
    else if (shorthand.endsWith(u'?'))
        s.status = Status::NeedsAuth;
    else if (shorthand.endsWith(u'+'))
        s.tools = {QStringLiteral("mcp__%1__search").arg(shorthand.chopped(1))};
    // The mark goes once the branches above have read it. "wiki" and "wiki-" thus end up as the
    // same name, and the model meets one changed source, not two different ones.
    if (shorthand.endsWith(u'-') || shorthand.endsWith(u'?') || shorthand.endsWith(u'+'))
        shorthand.chop(1);
    s.name = shorthand;
    return s;
}

// Order and repeats are kept: {"wiki", "wiki-"} gives two sources named "wiki", the first on and
// the second off, which the repeated-name cases need.
QList<MCPSource> sources(const QStringList &shorthands) {
    QList<MCPSource> out;
    for (const QString &shorthand : shorthands)
        out << source(shorthand);
    return out;
}

// Reads through index() and data() as a view does, so what is compared is the model's own answer
// and not the list behind it.
QStringList names(const SourceListModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), SourceListModel::NameRole).toString();
    return out;
}

} // namespace

class TestSourceListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowSignalsFollowTheList_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // One entry per signal: "insert 1" for a single row, "insert 1-2" for a range.
        // Neighbouring rows reported together would therefore not match two single entries.
        QTest::addColumn<QStringList>("signals"); // in order
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("added in the middle") << QStringList{"wiki", "mail"} << QStringList{"wiki", "chat", "mail"}
                                             << QStringList{"insert 1"} << QStringList{"wiki", "chat", "mail"};
        QTest::newRow("added to none") << QStringList{} << QStringList{"wiki"} << QStringList{"insert 0"}
                                       << QStringList{"wiki"};
        // The expected rows carry no mark, as they hold names alone. What the switch did is
        // compared with the source itself at the end of the test.
        QTest::newRow("switched off") << QStringList{"wiki", "mail"} << QStringList{"wiki", "mail-"}
                                      << QStringList{"change 1"} << QStringList{"wiki", "mail"};
        QTest::newRow("signed out") << QStringList{"wiki", "mail"} << QStringList{"wiki?", "mail"}
                                    << QStringList{"change 0"} << QStringList{"wiki", "mail"};
        QTest::newRow("tools found") << QStringList{"wiki"} << QStringList{"wiki+"} << QStringList{"change 0"}
                                     << QStringList{"wiki"};
        QTest::newRow("removed") << QStringList{"wiki", "chat", "mail"} << QStringList{"wiki", "mail"}
                                 << QStringList{"remove 1"} << QStringList{"wiki", "mail"};
        // Each row number counts in the list as it stands at that moment: "remove 0" leaves
        // {"chat"}, then "insert 0" puts "mail" ahead of it.
        QTest::newRow("removed and added") << QStringList{"wiki", "chat"} << QStringList{"mail", "chat"}
                                           << QStringList{"remove 0", "insert 0"} << QStringList{"mail", "chat"};
        // A change of order is expected as a single reset. Row moves are not listened for, so a
        // model that sent them would leave the record empty and fail here.
        QTest::newRow("reordered") << QStringList{"wiki", "mail"} << QStringList{"mail", "wiki"}
                                   << QStringList{"reset"} << QStringList{"mail", "wiki"};
        // The switch acts on the first of a name: a later one is no row of its own.
        QTest::newRow("a repeated name") << QStringList{"wiki"} << QStringList{"wiki", "wiki-"} << QStringList{}
                                         << QStringList{"wiki"};
        // Row 0 was the switched-on "wiki" and is now the switched-off one. The name stays, so the
        // row changes in place and nothing is removed.
        QTest::newRow("a repeat's first one goes") << QStringList{"wiki", "wiki-"} << QStringList{"wiki-"}
                                                   << QStringList{"change 0"} << QStringList{"wiki"};
        QTest::newRow("the same list again") << QStringList{"wiki"} << QStringList{"wiki"} << QStringList{}
                                             << QStringList{"wiki"};
    }

    void rowSignalsFollowTheList() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, signals);
        QFETCH(QStringList, rows);
        TestEnv env;
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()),
                                  [](const QUrl &) { return false; }, [] {});
        // Filled before the model exists and before anything listens, so the record holds just the
        // step from one list to the other.
        servers.setSources(sources(before));
        SourceListModel model(&servers);
        QStringList seen;
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { seen << QStringLiteral("insert %1").arg(first) + (last > first ? QStringLiteral("-%1").arg(last) : QString()); });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int first, int last) { seen << QStringLiteral("remove %1").arg(first) + (last > first ? QStringLiteral("-%1").arg(last) : QString()); });
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
            seen << QStringLiteral("change %1").arg(from.row()) + (to.row() > from.row() ? QStringLiteral("-%1").arg(to.row()) : QString());
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { seen << QStringLiteral("reset"); });

        // The record is compared right after this call, with no event loop in between: the model
        // has to send its signals before setSources returns.
        servers.setSources(sources(after));
        QCOMPARE(seen, signals);
        QCOMPARE(names(model), rows);
        // Every row shows what the first source of its name now says.
        for (int row = 0; row < model.rowCount(); ++row) {
            // The search is dereferenced without a check for the end. That holds because the
            // comparison above has passed and each case's expected rows are names from its second
            // list.
            const MCPSource &first = *std::find_if(servers.sources().cbegin(), servers.sources().cend(),
                                                   [&](const MCPSource &s) { return s.name == rows.at(row); });
            QCOMPARE(model.source(row), first);
            const QModelIndex at = model.index(row);
            QCOMPARE(at.data(SourceListModel::EnabledRole).toBool(), first.enabled);
            QCOMPARE(at.data(SourceListModel::ConnectedRole).toBool(), first.status == Status::Connected);
            // The source is compared whole just above; these roles are what a view reads, so each
            // is held against the same first source.
            QCOMPARE(at.data(SourceListModel::ToolCountRole).toInt(), first.tools.size());
            QCOMPARE(at.data(Qt::DisplayRole).toString(), first.displayName());
        }
    }

    // A switch pressed on a row reaches its row alone, by name.
    void aSwitchChangesItsRow() {
        TestEnv env;
        SourcesAndServers servers(env.root(), env.keychain(), std::make_shared<EventLog>(env.root()),
                                  [](const QUrl &) { return false; }, [] {});
        // The row to be switched has a neighbour on either side, so a signal that is off by one or
        // covers the whole list shows up.
        servers.setSources(sources({"wiki+", "tickets+", "mail?"}));
        SourceListModel model(&servers);
        QList<int> changed;
        // Both ends of the range are kept: a signal for row 1 gives {1, 1}, one for all three rows
        // would give {0, 2}.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to) { changed << from.row() << to.row(); });
        // QFAIL leaves this lambda, not the test function, but the test is still recorded as
        // failed.
        connect(&model, &QAbstractItemModel::modelReset, this, [] { QFAIL("reset"); });
        servers.setSource(QStringLiteral("tickets"), false);
        // The parentheses keep the comma inside the braces from splitting the macro's argument.
        QCOMPARE(changed, (QList<int>{1, 1}));
        QVERIFY(!model.index(1).data(SourceListModel::EnabledRole).toBool());
        QCOMPARE(model.rowCount(), 3);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSourceListModel)
#include "tst_sourcelistmodel.moc"
