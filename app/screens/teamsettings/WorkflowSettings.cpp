/*
 * Shows a team's connected tools, its workflow rules with their recent runs, and an editor for a
 * new rule, along with the dialog that connects a tool. The data and the draft live in a shared
 * WorkflowState, which the requests hold too. User input goes into that state through setters or
 * coroutines; its changed signal redraws the lists and its draftChanged signal brings the editor
 * in line. A changed action also starts the load of its targets. The constructor makes these
 * connections before the first load, so no early signal is missed.
 */
#include "screens/teamsettings/WorkflowSettings.h"

#include "widgets/SettingsForm.h"

#include "model/AppModel.h"
#include "model/team/MemberRuleRuns.h"
#include "model/team/TeamPageRules.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The most runs listed: of 12 runs the first 8 get a line, in the order the rules record holds
// them.
constexpr int runsShown = 8;

QString toolsText(const char *text) { return QCoreApplication::translate("WorkflowSettings", text); }

// Fills a throwaway rule so that the picker's wording comes from the same place as that of saved
// rules. Without options the title names the action alone, with no target.
QString actionTitle(TeamTools::Action action, const QMap<QString, QString> &options = {}) {
    TeamTools::Rule rule;
    rule.action = action;
    rule.options = options;
    return MemberRuleRuns::actionTitle(rule);
}

QWidget *twoLines(const QString &title, const QString &caption, QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(toneText(title, TextStyles::body(), NamedColor::Label, false, w));
    v->addWidget(toneText(caption, TextStyles::caption(), NamedColor::SecondaryLabel, true, w));
    return w;
}

// The old rows go once the event that changed them is over: it may come from one of their buttons.
void clearBox(QWidget *box) {
    // Works on a list made beforehand, so taking children away inside the loop is fine. Only
    // direct children are removed; what is inside them goes along. The box must have a layout.
    for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        box->layout()->removeWidget(w);
        w->hide();
        // Detached at once because rows are looked up by object name: an old row still in the box
        // could be found in place of the new one with the same name. It is hidden first, as a
        // widget without a parent would count as a window.
        w->setParent(nullptr);
        w->deleteLater();
    }
}

QVBoxLayout *column(QWidget *w, int spacing) {
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}
} // namespace

// ---- connect sheet ----

ConnectSheet::ConnectSheet(TeamTools::Kind kind, Save save, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_save(std::move(save)), m_secret(new QLineEdit(this)),
      m_problem(new TeamProblemRow(QString(), this)), m_cancel(new QPushButton(tr("Cancel"), this)),
      m_connect(new QPushButton(tr("Connect"), this)) {
    // Builds the form for one kind of tool. The secret is asked for in every case; the other
    // fields depend on the kind, and the code treats a null field pointer as "not asked for".
    setObjectName(QStringLiteral("connectSheet"));
    setWindowTitle(tr("Connect %1").arg(TeamTools::title(kind)));
    setFixedWidth(480);
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(24, 24, 24, 24);
    c->setSpacing(14);
    auto *title = new QLabel(tr("Connect %1").arg(TeamTools::title(kind)), this);
    title->setFont(TextStyles::title3(QFont::DemiBold));
    c->addWidget(title);
    c->addWidget(toneText(TeamSheetRules::howTo(kind), TextStyles::callout(), NamedColor::SecondaryLabel, true, this));
    // Adds a field at the current end of the column, so the calls have to be made in the order the
    // fields should appear.
    const auto field = [this, c](const QString &placeholder, const QString &name) {
        auto *f = new QLineEdit(this);
        f->setPlaceholderText(placeholder);
        f->setAccessibleName(name);
        c->addWidget(f);
        return f;
    };
    // Jira alone needs to know the site and the account besides its token; these come above the
    // secret.
    if (kind == TeamTools::Kind::Jira) {
        m_site = field(QStringLiteral("https://your-company.atlassian.net"), tr("Jira site"));
        m_email = field(tr("Email of the Atlassian account"), tr("Email"));
    }
    // Password echo keeps the secret unreadable on screen while it is typed or pasted.
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->setAccessibleName(TeamSheetRules::secretLabel(kind));
    m_secret->setPlaceholderText(TeamSheetRules::secretLabel(kind));
    c->addWidget(m_secret);
    if (kind == TeamTools::Kind::Slack)
        m_channel = field(tr("Channel name, to remember where posts go (optional)"), tr("Channel"));
    c->addWidget(m_problem);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_connect);
    c->addLayout(buttons);
    // Return in a field connects. A dialog's buttons normally take over Return when focused;
    // Cancel gives that up, so Return keeps its one meaning.
    m_connect->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_connect, &QPushButton::clicked, this, &ConnectSheet::connectTool);
    connect(m_secret, &QLineEdit::textChanged, this, &ConnectSheet::sync);
    sync();
}

// The row keeps its text even while hidden, so visibility within the sheet decides whether there
// is a problem to report.
QString ConnectSheet::problemText() const { return m_problem->isVisibleTo(this) ? m_problem->problem() : QString(); }

// Derives the button and the problem row from m_working, the secret and the problem text. Call it
// after changing any of them; typing in the secret does so by itself. A secret of blanks alone
// leaves the button off.
void ConnectSheet::sync() {
    m_connect->setText(m_working ? tr("Checking…") : tr("Connect"));
    m_connect->setEnabled(!m_working && !TeamSheetRules::trimmedBlanks(m_secret->text()).isEmpty());
    m_problem->setVisible(!m_problem->problem().isEmpty());
    // The problem row comes and goes, and the sheet's height has to follow; its width is fixed.
    adjustSize();
}

void ConnectSheet::connectTool() {
    // The same test as for the button, repeated so that a direct call can't start a second check
    // or send an empty secret.
    if (m_working || TeamSheetRules::trimmedBlanks(m_secret->text()).isEmpty())
        return;
    m_working = true;
    // The last failure is wiped before the new try, so an old message never stands beside
    // "Checking…".
    m_problem->setProblem(QString());
    // The fields are read now, while the sheet is sure to exist; the coroutine gets copies and
    // never goes back to them.
    const QMap<QString, QString> config =
        TeamSheetRules::connectConfig(m_kind, m_channel ? m_channel->text() : QString(),
                                      m_site ? m_site->text() : QString(), m_email ? m_email->text() : QString());
    sync();
    // The coroutine below captures nothing and gets all it needs as parameters, which live in its
    // frame. Captures would be lost when this method returns and the lambda goes. The weak pointer
    // tells it afterwards whether the sheet is still open.
    QPointer<ConnectSheet> self(this);
    // The save runs on after the sheet closes: its reply still reaches the settings.
    auto run = [](QPointer<ConnectSheet> self, Save save, QString secret,
                  QMap<QString, QString> config) -> QCoro::Task<void> {
        try {
            // Failure arrives as an exception, so reaching the next line means the tool was
            // connected.
            co_await save(std::move(secret), std::move(config));
            if (self) {
                self->accept();
                self->m_working = false;
            }
        } catch (const std::exception &error) {
            // A closed sheet has no row left for the message. Otherwise the message is shown, the
            // button comes back and the typed values stay for another try.
            if (!self)
                co_return;
            self->m_problem->setProblem(AccountClient::message(error));
            self->m_working = false;
            self->sync();
        }
    };
    // The application is the context, not the sheet, because the sheet may be closed long before
    // the save has ended.
    QCoro::connect(run(self, m_save, TeamSheetRules::trimmedBlanks(m_secret->text()), config), QCoreApplication::instance(), [] {});
}

// ---- automations ----

WorkflowSettings::WorkflowSettings(AppModel &model, const QString &workspace, QWidget *parent)
    : QWidget(parent), m_model(&model),
      m_state(std::make_shared<WorkflowState>(workspace, sessionToken(model.account()))),
      m_tools(new FormSection(tr("Connected tools"), this)), m_toolRows(new QWidget),
      m_ruleRows(new QWidget), m_runs(new QWidget), m_runsToggle(new QToolButton(m_runs)), m_runLines(new QWidget(m_runs)),
      m_when(new QComboBox), m_then(new QComboBox), m_targetName(new QLabel), m_targetPick(new QComboBox),
      m_targetText(new QLineEdit), m_note(new QLabel), m_add(new QPushButton(tr("Add Rule"))),
      m_problemSection(new FormSection(QString(), this)), m_problem(new TeamProblemRow(QString())) {
    // The member widgets made above without a parent get one here, as they are added to rows and
    // sections. The row boxes get their layouts now and their contents in each rebuild.
    setObjectName(QStringLiteral("workflowSettings"));
    auto *c = column(this, 22);
    m_tools->setObjectName(QStringLiteral("section:Connected tools"));
    m_tools->setFooter(tr("Admins connect each tool once for the whole team. Tokens are stored encrypted and never "
                          "shown again."));
    column(m_toolRows, 10);
    m_tools->addRow(m_toolRows);
    c->addWidget(m_tools);

    auto *rules = new FormSection(tr("Workflow rules"), this);
    rules->setObjectName(QStringLiteral("section:Workflow rules"));
    column(m_ruleRows, 10);
    rules->addRow(m_ruleRows);
    // The editor: when, then, the target and the note, then "Add Rule".
    auto *editor = new QWidget;
    auto *e = column(editor, 8);
    // Puts a label of a fixed minimum width before a control, so the controls of all editor rows
    // line up. A caller that must change the label later passes its own; the others get a new one.
    const auto labelled = [](const QString &label, QWidget *control, QLabel *title = nullptr) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel *l = title ? title : new QLabel;
        l->setParent(row);
        l->setTextFormat(Qt::PlainText);
        l->setText(label);
        l->setMinimumWidth(110);
        h->addWidget(l);
        control->setParent(row);
        h->addWidget(control, 1);
        return row;
    };
    // The enum value is stored as item data, so choosing and selecting go by value and not by
    // position in the list.
    for (TeamTools::Trigger t : {TeamTools::Trigger::RecapShared, TeamTools::Trigger::ItemAssigned})
        m_when->addItem(TeamPageRules::triggerTitle(t), int(t));
    m_when->setAccessibleName(tr("When"));
    m_then->setAccessibleName(tr("Then"));
    e->addWidget(labelled(tr("When"), m_when));
    e->addWidget(labelled(tr("Then"), m_then));
    auto *target = new QWidget;
    auto *th = new QHBoxLayout(target);
    th->setContentsMargins(0, 0, 0, 0);
    // The picker and the text field share one row; syncEditor shows at most one of them.
    th->addWidget(m_targetPick, 1);
    th->addWidget(m_targetText, 1);
    m_targetRow = labelled(QString(), target, m_targetName);
    e->addWidget(m_targetRow);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(TextStyles::caption());
    e->addWidget(m_note);
    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(m_add);
    e->addLayout(addRow);
    rules->addRow(editor);
    auto *r = column(m_runs, 4);
    m_runsToggle->setText(tr("Recent runs"));
    m_runsToggle->setCheckable(true);
    m_runsToggle->setArrowType(Qt::RightArrow);
    m_runsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_runsToggle->setAutoRaise(true);
    r->addWidget(m_runsToggle, 0, Qt::AlignLeft);
    column(m_runLines, 6);
    r->addWidget(m_runLines);
    m_runLines->hide();
    // Opening only shows or hides the box. The lines are filled by rebuildRules whether it is open
    // or not, and as the box itself is never replaced, it stays open across refreshes.
    connect(m_runsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_runsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_runLines->setVisible(open);
    });
    rules->addRow(m_runs);
    c->addWidget(rules);
    m_problemSection->addRow(m_problem);
    c->addWidget(m_problemSection);

    // The activated signal comes from the user's choice and not from setCurrentIndex. The syncing
    // flag also holds back whatever might arrive while the editor is being filled.
    connect(m_when, &QComboBox::activated, this, [this](int index) {
        if (!m_syncing)
            m_state->setTrigger(TeamTools::Trigger(m_when->itemData(index).toInt()));
    });
    connect(m_then, &QComboBox::activated, this, [this](int index) {
        if (m_syncing)
            return;
        const int a = m_then->itemData(index).toInt();
        // "Choose…" carries -1, which becomes no action; other values go back to the enum they
        // were stored from.
        m_state->setAction(a < 0 ? std::nullopt : std::optional(TeamTools::Action(a)));
    });
    connect(m_targetPick, &QComboBox::activated, this, [this](int index) {
        // The item data is a position in the state's targets. It is checked against the list as it
        // is now, which may be shorter than the one the picker was filled from. With three
        // targets, 2 picks the last, while -1 and 3 both mean none.
        const int at = m_targetPick->itemData(index).toInt();
        const std::vector<TeamTools::Option> &targets = m_state->targets();
        m_state->setTarget(at >= 0 && at < int(targets.size()) ? std::optional(targets[size_t(at)]) : std::nullopt);
    });
    // textEdited reports typing alone, so the setText in syncEditor doesn't come back as new
    // input.
    connect(m_targetText, &QLineEdit::textEdited, this, [this](const QString &t) { m_state->setTypedTarget(t); });
    connect(m_add, &QPushButton::clicked, this, &WorkflowSettings::addRule);
    // Any news about tools, rules or problems redraws everything; a change to the draft touches
    // the editor alone and leaves the rows in place.
    connect(m_state.get(), &WorkflowState::changed, this, &WorkflowSettings::follow);
    connect(m_state.get(), &WorkflowState::draftChanged, this, &WorkflowSettings::syncEditor);
    // The handler below is stored inside the state's own connection. A shared pointer there would
    // make the state keep itself alive for good; the weak one is turned into a shared one just for
    // the load.
    std::weak_ptr<WorkflowState> weak = m_state;
    connect(m_state.get(), &WorkflowState::actionChanged, m_state.get(), [weak] {
        if (std::shared_ptr<WorkflowState> s = weak.lock())
            QCoro::connect(WorkflowState::loadTargets(s), s.get(), [] {});
    });
    // Draws the still empty state first, so the sections are laid out before any reply. The load
    // comes last because its coroutine starts running at once.
    follow();
    load();
}

// The coroutine takes the shared pointer itself, so the state lives until the reply even if this
// widget is gone. The state is also the context. The next two methods follow the same pattern.
void WorkflowSettings::load() { QCoro::connect(WorkflowState::load(m_state), m_state.get(), [] {}); }

// The common path for disconnecting a tool and for switching or deleting a rule: the piece of work
// says what to ask the server, and the state runs it and reports through its signals.
void WorkflowSettings::change(WorkflowState::Work work) {
    QCoro::connect(WorkflowState::change(m_state, std::move(work)), m_state.get(), [] {});
}

void WorkflowSettings::addRule() { QCoro::connect(WorkflowState::addRule(m_state), m_state.get(), [] {}); }

// Redraws all that depends on the state. The tools come anew as well as the rules, so callers must
// not keep pointers to rows across a change.
void WorkflowSettings::follow() {
    rebuildTools();
    rebuildRules();
    syncEditor();
    const std::optional<QString> &problem = m_state->problem();
    m_problem->setProblem(problem.value_or(QString()));
    m_problemSection->setVisible(problem.has_value());
}

// Gives null while the "not available" line stands in place of the rows.
QWidget *WorkflowSettings::connectionRow(TeamTools::Kind kind) const {
    return m_toolRows->findChild<QWidget *>(QStringLiteral("tool:") + TeamTools::rawValue(kind));
}

QPushButton *WorkflowSettings::connectionButton(TeamTools::Kind kind) const {
    QWidget *row = connectionRow(kind);
    // Each row holds a single push button, Connect or Disconnect, so the first one found is the
    // right one.
    return row ? row->findChild<QPushButton *>() : nullptr;
}

// Taken from the state and not from the label; rebuildTools uses it to write that label, so both
// agree.
QString WorkflowSettings::connectionCaption(TeamTools::Kind kind) const {
    const std::optional<TeamTools::Connection> c = m_state->connection(kind);
    return c ? TeamSheetRules::summary(*c) : TeamSheetRules::purpose(kind);
}

bool WorkflowSettings::notReadyShown() const {
    return m_toolRows->findChild<QLabel *>(QStringLiteral("notReady")) != nullptr;
}

// Tells three cases apart: connections not loaded yet give rows with Connect switched off, a
// server that isn't ready gives one line of text, and loaded ones give a working button per tool.
void WorkflowSettings::rebuildTools() {
    clearBox(m_toolRows);
    const std::optional<TeamTools::Connections> &connections = m_state->connections();
    if (connections && !connections->ready) {
        QLabel *l = toneText(tr("Connections aren't available on the server yet."), TextStyles::body(),
                             NamedColor::SecondaryLabel, true, m_toolRows);
        l->setObjectName(QStringLiteral("notReady"));
        m_toolRows->layout()->addWidget(l);
        l->show();
        return;
    }
    for (TeamTools::Kind kind : TeamTools::allKinds) {
        auto *row = new QWidget(m_toolRows);
        row->setObjectName(QStringLiteral("tool:") + TeamTools::rawValue(kind));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(twoLines(TeamTools::title(kind), connectionCaption(kind), row), 1);
        auto *button = new QPushButton(row);
        if (m_state->connection(kind)) {
            button->setText(tr("Disconnect"));
            connect(button, &QPushButton::clicked, this, [this, kind] { change(WorkflowState::disconnect(kind)); });
        } else {
            button->setText(tr("Connect…"));
            // Until the connections are known, a tool may already be connected, so connecting
            // waits for them.
            button->setEnabled(connections.has_value());
            connect(button, &QPushButton::clicked, this, [this, kind] { openConnect(kind); });
        }
        h->addWidget(button, 0, Qt::AlignVCenter);
        m_toolRows->layout()->addWidget(row);
        row->show();
    }
}

// Fills the rows and three lists in step: entry i of the switches, the delete buttons and the
// texts belongs to the same rule. They are emptied together because they point into the rows just
// removed.
void WorkflowSettings::rebuildRules() {
    clearBox(m_ruleRows);
    m_switches.clear();
    m_deletes.clear();
    m_ruleTexts.clear();
    const std::optional<TeamTools::Rules> &rules = m_state->rules();
    if (rules)
        for (const TeamTools::Rule &rule : rules->rules) {
            // A rule that runs through members adds whose account it uses to the caption; a rule
            // that runs for the team shows its trigger alone.
            const QString title = MemberRuleRuns::actionTitle(rule);
            const QString trigger = TeamPageRules::triggerTitle(rule.trigger);
            const QString caption =
                rule.via == TeamTools::Rule::Via::Member
                    ? toolsText("%1 \u00B7 runs with each member's own %2")
                          .arg(trigger, TeamTools::title(TeamTools::kind(rule.action)))
                    : trigger;
            auto *row = new QWidget(m_ruleRows);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *on = new QCheckBox(row);
            // Set before toggled is connected, so drawing a rule doesn't ask the server to change
            // it.
            on->setChecked(rule.enabled);
            on->setAccessibleName(title);
            const QString id = rule.id;
            connect(on, &QCheckBox::toggled, this, [this, on, id](bool wanted) {
                // The switch shows the server's word until its reply.
                {
                    // Blocked, or putting the switch back would count as another toggle and send a
                    // second, opposite request. Clicking an enabled rule gives wanted = false: the
                    // switch returns to on, the request says off, and the rebuild after the reply
                    // shows the outcome.
                    const QSignalBlocker quiet(on);
                    on->setChecked(!wanted);
                }
                change(WorkflowState::setEnabled(id, wanted));
            });
            h->addWidget(on, 0, Qt::AlignVCenter);
            h->addWidget(twoLines(title, caption, row), 1);
            auto *remove = new SymbolButton(QStringLiteral("trash"), 14, NamedColor::Red, row);
            remove->setToolTip(tr("Delete rule"));
            remove->setAccessibleName(tr("Delete rule"));
            remove->setCursor(Qt::PointingHandCursor);
            // The row isn't removed here. It goes when the state reports the new rules, so a
            // failed delete leaves it standing.
            connect(remove, &QAbstractButton::clicked, this, [this, id] { change(WorkflowState::deleteRule(id)); });
            h->addWidget(remove, 0, Qt::AlignVCenter);
            m_ruleRows->layout()->addWidget(row);
            row->show();
            m_switches << on;
            m_deletes << remove;
            m_ruleTexts << title + u'|' + caption;
        }
    // With no rules the box is hidden, so it leaves no gap above the editor.
    m_ruleRows->setVisible(!m_ruleTexts.isEmpty());

    clearBox(m_runLines);
    m_runTexts.clear();
    // Rules not loaded and rules without runs look the same here: the whole block goes, toggle
    // included. The early return relies on the lines having been cleared already.
    const bool runs = rules && !rules->runs.empty();
    m_runs->setVisible(runs);
    if (!runs)
        return;
    for (size_t i = 0; i < rules->runs.size() && i < size_t(runsShown); ++i) {
        const TeamTools::Run &run = rules->runs[i];
        auto *line = new QWidget(m_runLines);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(toneText(run.ok ? QStringLiteral("\u2714") : QStringLiteral("\u26A0"), TextStyles::body(),
                              run.ok ? NamedColor::Green : NamedColor::Orange, false, line),
                     0, Qt::AlignTop);
        auto *texts = new QWidget(line);
        auto *v = column(texts, 1);
        QLabel *subject = toneText(run.subject, TextStyles::body(), NamedColor::Label, false, texts);
        subject->setMaximumWidth(560);
        v->addWidget(subject);
        v->addWidget(toneText(run.detail, TextStyles::caption(), NamedColor::SecondaryLabel, false, texts));
        h->addWidget(texts, 1);
        m_runLines->layout()->addWidget(line);
        line->show();
        // Kept as "subject|detail" next to the widgets, so runLines() needn't read labels; the
        // tick or warning sign isn't part of it.
        m_runTexts << run.subject + u'|' + run.detail;
    }
}

// Copies the draft into the widgets, never the other way. The flag is up for the whole method, so
// signals raised by filling the pickers aren't taken for choices; there must be no return before
// it is lowered.
void WorkflowSettings::syncEditor() {
    m_syncing = true;
    const TeamSheetRules::RuleDraft &d = m_state->draft();
    m_when->setCurrentIndex(m_when->findData(int(d.trigger)));
    // The lists are filled again only when what they offer changed: a picker's
    // own signal may be what brought us here.
    const std::vector<TeamTools::Action> offered = TeamSheetRules::offeredActions(d.trigger);
    if (m_then->count() != int(offered.size()) + 1) {
        m_then->clear();
        m_then->addItem(tr("Choose…"), -1);
        for (TeamTools::Action a : offered)
            m_then->addItem(actionTitle(a), int(a));
    }
    // Entry 0 is "Choose…", the place for a draft without an action.
    m_then->setCurrentIndex(d.action ? m_then->findData(int(*d.action)) : 0);
    // When the rule would run from a member's computer, the target is typed by name; when the
    // team's own connection runs it, it is picked from the loaded list. Typing wins if both hold,
    // and with neither the row is hidden.
    const bool member = m_state->memberRun();
    const bool typed = m_state->needsTarget() && member;
    const bool picks = TeamSheetRules::picksTarget(d, member);
    m_targetRow->setVisible(typed || picks);
    m_targetText->setVisible(typed);
    m_targetPick->setVisible(!typed && picks);
    if (d.action) {
        switch (*d.action) {
        case TeamTools::Action::LinearIssue:
            // A typed target needs the fuller label, as there is no list beside it to show what
            // kind of name is meant.
            m_targetName->setText(typed ? tr("Linear team") : tr("Team"));
            m_targetText->setPlaceholderText(tr("e.g. Platform"));
            break;
        case TeamTools::Action::JiraIssue:
            m_targetName->setText(typed ? tr("Jira project key") : tr("Project"));
            m_targetText->setPlaceholderText(tr("e.g. OPS"));
            break;
        // All remaining actions get the Slack wording, so a new action with another sort of target
        // needs a case of its own.
        default:
            m_targetName->setText(tr("Slack channel"));
            m_targetText->setPlaceholderText(tr("e.g. sales"));
            break;
        }
    }
    m_targetText->setAccessibleName(m_targetName->text());
    // Written only when different: setText moves the cursor to the end, which would disturb
    // someone typing in the middle of the word.
    if (m_targetText->text() != d.typedTarget)
        m_targetText->setText(d.typedTarget);
    const std::vector<TeamTools::Option> &targets = m_state->targets();
    QStringList names{tr("Choose…")};
    for (const TeamTools::Option &o : targets)
        names << o.name;
    // Compares what the picker shows with what it should show, and leaves it alone when they
    // match. Names are enough for this, since the item data are mere positions and are looked up
    // in the current targets.
    QStringList shown;
    for (int i = 0; i < m_targetPick->count(); ++i)
        shown << m_targetPick->itemText(i);
    if (shown != names) {
        m_targetPick->clear();
        // The first entry is "Choose…" with data -1, so name 1 carries position 0 and name 3
        // position 2.
        for (int i = 0; i < names.size(); ++i)
            m_targetPick->addItem(names[i], i - 1);
    }
    // Starts at "Choose…", which also remains when the draft's target isn't in the list. A match
    // at position 2 selects entry 3, because of the extra first entry.
    int picked = 0;
    for (size_t i = 0; i < targets.size(); ++i)
        if (d.target && *d.target == targets[i])
            picked = int(i) + 1;
    m_targetPick->setCurrentIndex(picked);
    if (d.action && member) {
        const QString tool = TeamTools::title(TeamTools::kind(*d.action));
        m_note->setText(tr("%1 isn't connected for the team, so this runs from the computer of whoever shares or "
                           "assigns, with their own %2 connected in Doduvadiv (Sources).")
                            .arg(tool, tool));
    }
    m_note->setVisible(d.action && member);
    // The colour is worked out from the present palette on each sync and set on a copy of the
    // note's own, so its other colours stay.
    QPalette pal = m_note->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    m_note->setPalette(pal);
    m_add->setEnabled(m_state->canAdd());
    m_syncing = false;
}

// Visibility is judged relative to this widget, so the texts can be read even when the settings
// aren't on screen; a hidden row or note reads as empty.
QString WorkflowSettings::targetLabel() const { return m_targetRow->isVisibleTo(this) ? m_targetName->text() : QString(); }
QString WorkflowSettings::noteText() const { return m_note->isVisibleTo(this) ? m_note->text() : QString(); }
QStringList WorkflowSettings::ruleRows() const { return m_ruleTexts; }
// Rows are counted from 0 in the order shown; a row that doesn't exist gives null.
QCheckBox *WorkflowSettings::ruleSwitch(int row) const { return m_switches.value(row); }
QAbstractButton *WorkflowSettings::ruleDelete(int row) const { return m_deletes.value(row); }
QStringList WorkflowSettings::runLines() const { return m_runTexts; }
QString WorkflowSettings::problemText() const { return m_state->problem().value_or(QString()); }

// Opens the sheet without blocking; while one is open, further clicks do nothing.
void WorkflowSettings::openConnect(TeamTools::Kind kind) {
    if (m_sheet)
        return;
    // The save holds the state and not this widget, so a connection that is being checked can
    // finish after the settings are closed.
    std::shared_ptr<WorkflowState> state = m_state;
    m_sheet = new ConnectSheet(
        kind,
        [state, kind](QString secret, QMap<QString, QString> config) {
            return WorkflowState::connect(state, kind, std::move(secret), std::move(config));
        },
        this);
    // The sheet deletes itself when closed, whether by Cancel or after success, and each opening
    // starts with empty fields.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->open();
}

} // namespace doduvadiv::app
