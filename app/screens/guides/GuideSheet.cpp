/*
 * Shows one guide in a fixed-size dialog where it can be read, copied, edited, linked or deleted.
 * The constructor builds the widgets, then load fetches the guide with its body into m_guide,
 * while m_listed keeps the entry the sheet was opened with. Actions change the state they share,
 * such as m_problem, m_newLink, m_linking and m_editing, and then call refresh, which derives the
 * visible page, texts and buttons from it. Requests can outlive the sheet, so what runs after them
 * checks a QPointer before touching a member.
 */
#include "screens/guides/GuideSheet.h"

#include "screens/guides/GuideEditor.h"
#include "screens/guides/GuideParts.h"
#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"

#include "model/AppModel.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamGuides.h"
#include "model/team/TeamState.h"

#include "base/DateStyle.h"
#include "demo/DemoCast.h"
#include "demo/DemoServerRecords.h"
#include "richtext/MarkdownView.h"
#include "team/AccountClient.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/Symbols.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The strip under the header that tells the link's state, on a faint accent.
class LinkStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QColor fill = HomeColors::color(HomeColor::Accent, palette());
        // At 8 percent opacity the window background shows through. The colour is looked up at
        // each paint, so the strip follows a palette change.
        fill.setAlphaF(0.08);
        QPainter(this).fillRect(rect(), fill);
    }
};

QLabel *secondaryLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing the format and rendering a string that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton *headerButton(const QString &text, const QString &symbol, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setIcon(Symbols::icon(symbol, parent->palette().color(QPalette::ButtonText)));
    // Buttons in a QDialog are auto-default, so a focused one would take Return away from Done.
    b->setAutoDefault(false);
    return b;
}
} // namespace

GuideSheet::GuideSheet(AppModel &model, TeamTools::Guide listed, QWidget *parent)
    : QDialog(parent), m_model(&model), m_listed(std::move(listed)),
      m_title(HomeLook::text(Fonts::system(17, QFont::DemiBold), 1, {}, this)),
      m_author(HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), this)),
      m_copy(headerButton(tr("Copy"), QStringLiteral("doc.on.doc"), this)),
      m_edit(headerButton(tr("Edit"), QStringLiteral("pencil"), this)), m_linkButton(new QToolButton(this)),
      m_linkMenu(new QMenu(this)), m_delete(headerButton(tr("Delete"), QStringLiteral("trash"), this)),
      m_done(new QPushButton(tr("Done"), this)), m_linkBar(new LinkStrip(this)), m_linkLead(new QLabel(m_linkBar)),
      m_linkURL(new QLabel(m_linkBar)), m_linkNote(new QLabel(m_linkBar)), m_expiry(nullptr),
      m_problemLine(new TeamProblemRow(QString(), this)), m_content(new QStackedWidget(this)),
      m_spinner(new BusyIndicator(16)), m_failed(new TeamProblemRow(QString())), m_scroll(new QScrollArea),
      m_view(new MarkdownView) {
    setObjectName(QStringLiteral("guideSheet"));
    setWindowTitle(m_listed.title);
    setFixedSize(760, 640);
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(10);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title->setObjectName(QStringLiteral("guideTitle"));
    names->addWidget(m_title);
    names->addWidget(m_author);
    header->addLayout(names, 1);
    m_copy->setToolTip(tr("Copy the guide as Markdown"));
    // InstantPopup opens the menu on a plain press; the button has no action of its own, and each
    // choice lives in the menu.
    m_linkButton->setPopupMode(QToolButton::InstantPopup);
    m_linkButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_linkButton->setIcon(Symbols::icon(QStringLiteral("link"), palette().color(QPalette::ButtonText)));
    m_linkButton->setMenu(m_linkMenu);
    m_linkButton->setToolTip(tr("Anyone with the link can read this guide, without an Doduvadiv account. A new link "
                                "replaces the old one."));
    for (QWidget *w : std::initializer_list<QWidget *>{m_copy, m_edit, m_linkButton, m_delete, m_done})
        header->addWidget(w, 0, Qt::AlignVCenter);
    m_done->setDefault(true);
    c->addLayout(header);

    auto *bar = new QHBoxLayout(m_linkBar);
    bar->setContentsMargins(20, 8, 20, 8);
    bar->setSpacing(8);
    auto *linkSymbol = new GuideSymbol(QStringLiteral("link"), 14, 16, GuideSymbol::tint(HomeColor::Muted), m_linkBar);
    bar->addWidget(linkSymbol);
    m_linkLead->setFont(TextStyles::callout(QFont::Medium));
    m_linkLead->setText(tr("Link copied:"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::callout().pointSizeF());
    m_linkURL->setFont(mono);
    m_linkURL->setTextFormat(Qt::PlainText);
    m_linkURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_linkURL->setObjectName(QStringLiteral("linkURL"));
    m_linkNote->setFont(TextStyles::callout());
    m_linkNote->setText(tr("Anyone with the link can read this guide."));
    bar->addWidget(m_linkLead);
    // The link and the note both stretch, but refresh shows just one of them, so whichever is
    // visible fills the strip and pushes the expiry to the right edge.
    bar->addWidget(m_linkURL, 1);
    bar->addWidget(m_linkNote, 1);
    bar->addSpacing(8);
    // Created here instead of in the initialiser list, and needed before the first refresh, which
    // writes to it.
    m_expiry = secondaryLabel(QString(), TextStyles::caption(), m_linkBar);
    bar->addWidget(m_expiry);
    c->addWidget(m_linkBar);

    // The holder carries the margins around the problem line. refresh hides the holder, not just
    // the line, so the 8 pixels below it go too.
    auto *problemHolder = new QWidget(this);
    auto *ph = new QVBoxLayout(problemHolder);
    ph->setContentsMargins(20, 0, 20, 8);
    ph->addWidget(m_problemLine);
    c->addWidget(problemHolder);
    m_problemLine->setObjectName(QStringLiteral("problemLine"));
    c->addWidget(GuideParts::divider(this));

    // Loading, failed, showing; the editor is added while editing.
    auto *loading = new QWidget;
    auto *lc = new QVBoxLayout(loading);
    lc->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The order of these addWidget calls matters: refresh selects the loading page as index 0 and
    // the failed page as index 1. Further pages belong after them.
    m_content->addWidget(loading);
    auto *failed = new QWidget;
    auto *fc = new QVBoxLayout(failed);
    fc->setContentsMargins(20, 20, 20, 20);
    fc->addWidget(m_failed);
    fc->addStretch(1);
    m_content->addWidget(failed);
    auto *page = new QWidget;
    auto *pr = new QHBoxLayout(page);
    pr->setContentsMargins(24, 24, 24, 24);
    m_view->setSoftBreaks(false);
    m_view->setBuildsNearView(true);
    m_view->setMaximumWidth(680);
    pr->addStretch(1);
    pr->addWidget(m_view, 0, Qt::AlignTop);
    pr->addStretch(1);
    // Together with the maximum above this fixes the column at 680. The sheet's 760 less two
    // margins of 24 leaves 712, so 32 remain for the scroll bar, which is always on so that the
    // column does not move sideways when long text arrives.
    m_view->setMinimumWidth(680);
    m_scroll->setWidget(page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_content->addWidget(m_scroll);
    c->addWidget(m_content, 1);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_copy, &QPushButton::clicked, this, &GuideSheet::copy);
    // The lambda is needed to pass true: connected directly, setEditing would receive the checked
    // flag of clicked, which is false for a button that is not checkable.
    connect(m_edit, &QPushButton::clicked, this, [this] { setEditing(true); });
    connect(m_delete, &QPushButton::clicked, this, &GuideSheet::askToDelete);
    // Picks up changes to the team's list made elsewhere, such as a link opened or turned off,
    // since refresh reads the entry through current.
    connect(model.guides(), &TeamGuides::teamGuidesChanged, this, &GuideSheet::refresh);
    refresh();
    // The refresh above has already put up the loading page. The task starts running at once, so
    // in the demo the guide is in place before the constructor returns. The continuation is empty
    // because load updates the sheet itself.
    QCoro::connect(load(), this, [] {});
}

// Looks the guide up by id in the model's list on each call, so link state is as fresh as that
// list. If the guide is no longer there, or the model is gone, the entry the sheet was opened with
// stands in.
TeamTools::Guide GuideSheet::current() const {
    if (m_model)
        for (const TeamTools::Guide &g : m_model->guides()->teamGuides())
            if (g.id == m_listed.id)
                return g;
    return m_listed;
}

// Derives the page from the state instead of storing it. A problem fills the page just while there
// is no body; once a guide is loaded it stays on screen and the problem goes to the line under the
// header.
GuideSheet::Content GuideSheet::content() const {
    const bool body = m_guide && m_guide->body;
    if (m_editing && body)
        return Content::Editing;
    if (!body)
        return m_problem ? Content::Failed : Content::Loading;
    return Content::Showing;
}

QCoro::Task<void> GuideSheet::load() {
    if (!m_model)
        co_return;
    if (m_model->services().demo) {
        // Made-up data, never fetched: the demo's guide of that id with the sample text.
        TeamTools::Guide sample = m_listed;
        // Without a match the listed entry is used as it is; either way the body becomes the
        // sample text.
        for (const TeamTools::Guide &guide : Demo::guides(m_model->now()))
            if (guide.id == m_listed.id) {
                sample = guide;
                break;
            }
        sample.body = demoText();
        m_guide = sample;
        refresh();
        co_return;
    }
    const std::optional<QString> team = m_model->teams()->activeTeamID();
    if (!team) {
        // Nothing can be fetched for no team; say so rather than spin.
        m_problem = TeamGuides::joinTeamFirst();
        refresh();
        co_return;
    }
    // The sheet may be closed and destroyed during the await, so the outcome is collected in
    // locals, which live in the coroutine's frame, and members are touched again after the check
    // below.
    QPointer<GuideSheet> self(this);
    const QString id = m_listed.id;
    std::optional<TeamTools::Guide> fetched;
    std::optional<QString> failure;
    try {
        fetched = co_await TeamTools::guide(id, *team, m_model->account()->token());
    } catch (const std::exception &error) {
        failure = AccountClient::message(error);
    }
    if (!self)
        co_return;
    // A failed reload leaves m_guide alone, so a guide already on screen keeps its old text beside
    // the problem. On a first load there is no body yet and the failed page appears.
    if (fetched)
        m_guide = std::move(fetched);
    else
        m_problem = failure;
    refresh();
}

// Adds or removes the editor to match the flag. The state is changed first and refresh runs last,
// because refresh makes m_editor the current page and needs it to exist by then.
void GuideSheet::setEditing(bool editing) {
    if (editing && !(m_guide && m_guide->body))
        return;
    // A repeated call would otherwise build a second editor on top of the first and lose the
    // unsaved text in it.
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing) {
        QPointer<GuideSheet> self(this);
        m_editor = new GuideEditor(
            *m_model, m_guide->id, m_guide->title, *m_guide->body, tr("Save"),
            [self] {
                if (!self)
                    return;
                self->setEditing(false);
                // Fetches the saved guide again. Until it arrives the sheet shows the body from
                // before the edit, as m_guide still holds it.
                QCoro::connect(self->load(), self.data(), [] {});
            },
            [self] {
                if (self)
                    self->setEditing(false);
            });
        m_content->addWidget(m_editor);
    } else if (m_editor) {
        m_content->removeWidget(m_editor);
        m_editor->hide();
        // Deleted later, not at once: this runs inside the editor's own save or cancel callback,
        // which still has to return through the editor.
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    refresh();
}

void GuideSheet::copy() {
    if (!m_guide || !m_guide->body)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Copies the Markdown source, not the rendered text.
    clipboard->setText(*m_guide->body);
}

// Opens the guide's link for the given number of days, where the menu passes 0 for one that never
// expires, or turns it off. While one request runs further calls are dropped, so two answers
// cannot arrive out of order.
void GuideSheet::link(bool on, int days) {
    if (!m_model || m_linking)
        return;
    m_linking = true;
    m_problem.reset();
    refresh();
    QPointer<GuideSheet> self(this);
    // Sends the entry from current instead of m_listed, so the request starts from the latest
    // known link state. The context is the model's guides object, so closing the sheet does not
    // drop the continuation.
    QCoro::connect(m_model->guides()->setGuideLink(current(), on, days), m_model->guides(),
                   [self](TeamGuides::Result<std::optional<QString>> result) {
                       if (!self)
                           return;
                       if (const auto *error = std::get_if<TeamGuides::GuideError>(&result))
                           self->m_problem = error->message;
                       else
                           self->m_newLink = std::get<std::optional<QString>>(result);
                       self->m_linking = false;
                       self->refresh();
                   });
}

void GuideSheet::askToDelete() {
    if (m_confirm)
        return;
    m_confirm = new QMessageBox(QMessageBox::Warning, QString(),
                                tr("Delete “%1” for everyone on the team?").arg(m_listed.title), QMessageBox::Cancel,
                                this);
    // The title is typed by users; as plain text, markup in it is shown as written.
    m_confirm->setTextFormat(Qt::PlainText);
    QPushButton *confirm = m_confirm->addButton(tr("Delete Guide"), QMessageBox::DestructiveRole);
    // Return picks Cancel, so deleting takes a deliberate choice of the other button.
    m_confirm->setDefaultButton(QMessageBox::Cancel);
    m_confirm->setWindowModality(Qt::WindowModal);
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    connect(confirm, &QPushButton::clicked, this, &GuideSheet::deleteGuide);
    m_confirm->open();
}

void GuideSheet::deleteGuide() {
    if (!m_model)
        return;
    QPointer<GuideSheet> self(this);
    QCoro::connect(m_model->guides()->deleteGuide(m_listed), m_model->guides(), [self](std::optional<QString> problem) {
        if (!self)
            return;
        // An empty problem means the guide was deleted, and the sheet closes. Otherwise it stays
        // open with the message and the guide still readable.
        self->m_problem = problem;
        if (!problem) {
            self->accept();
            return;
        }
        self->refresh();
    });
}

// Built anew on each refresh because the last entry depends on whether a link is open at that
// moment.
void GuideSheet::rebuildLinkMenu() {
    m_linkMenu->clear();
    m_linkMenu->addSection(tr("Copy a view-only link"));
    m_linkMenu->addAction(tr("Expires in 7 days"), this, [this] { link(true, 7); });
    m_linkMenu->addAction(tr("Expires in 30 days"), this, [this] { link(true, 30); });
    m_linkMenu->addAction(tr("Never expires"), this, [this] { link(true, 0); });
    if (current().linkOpen()) {
        m_linkMenu->addSeparator();
        m_linkMenu->addAction(tr("Turn Off Link"), this, [this] { link(false, 0); });
    }
}

QString GuideSheet::titleText() const { return m_title->text(); }
QString GuideSheet::authorText() const { return m_author->text(); }
QString GuideSheet::linkBarText() const {
    // isVisibleTo asks whether the strip would show if the sheet did, so the answer holds before
    // the sheet is opened.
    if (!m_linkBar->isVisibleTo(this))
        return {};
    // Returns the whole link, while the label may show it shortened.
    return m_newLink ? m_linkLead->text() + u' ' + *m_newLink : m_linkNote->text();
}
// Measured against the strip, so the text is returned even while the strip itself is hidden.
QString GuideSheet::expiryText() const { return m_expiry->isVisibleTo(m_linkBar) ? m_expiry->text() : QString(); }

void GuideSheet::refresh() {
    // Here now is the guide's latest list entry, not a time.
    const TeamTools::Guide now = current();
    const bool body = m_guide && m_guide->body;
    m_title->setText(m_guide ? m_guide->title : m_listed.title);
    m_author->setText(tr("Shared by ") + m_listed.addedBy.displayName());
    const bool tools = !m_editing && body;
    m_copy->setVisible(tools);
    m_edit->setVisible(tools);
    // Linking and deleting share one permission, canDelete, taken from the entry the sheet was
    // opened with.
    m_linkButton->setVisible(tools && m_listed.canDelete);
    m_delete->setVisible(tools && m_listed.canDelete);
    m_linkButton->setText(m_linking ? tr("Sharing…") : tr("Share Link"));
    m_linkButton->setEnabled(!m_linking);
    rebuildLinkMenu();

    // Either a link made in this sheet or one already open brings up the strip. The link itself
    // can be shown just in the first case; for the second the general note takes its place.
    m_linkBar->setVisible(!m_editing && (m_newLink || now.linkOpen()));
    m_linkLead->setVisible(m_newLink.has_value());
    m_linkURL->setVisible(m_newLink.has_value());
    m_linkNote->setVisible(!m_newLink);
    // Cut in the middle at 420 pixels, so both the start and the end of a long link stay readable.
    if (m_newLink)
        m_linkURL->setText(m_linkURL->fontMetrics().elidedText(*m_newLink, Qt::ElideMiddle, 420));
    const std::optional<QDateTime> expires = now.linkExpiryDate();
    // Three cases: no expiry set reads "Never expires", a readable date is shown, and a value that
    // does not parse as a date hides the label instead of claiming either.
    if (!now.linkExpires)
        m_expiry->setText(tr("Never expires"));
    else if (expires)
        m_expiry->setText(tr("Expires ") + DateStyle::abbreviated(*expires));
    m_expiry->setVisible(!now.linkExpires || expires);

    m_problemLine->setProblem(m_problem.value_or(QString()));
    m_problemLine->parentWidget()->setVisible(m_problem && body);
    m_failed->setProblem(m_problem.value_or(QString()));

    switch (content()) {
    case Content::Loading:
        m_content->setCurrentIndex(0);
        break;
    case Content::Failed:
        m_content->setCurrentIndex(1);
        break;
    case Content::Showing:
        // refresh also runs for changes that leave the body alone, such as a link being made;
        // comparing first avoids rendering a long guide again.
        if (m_view->markdown() != *m_guide->body)
            m_view->setMarkdown(*m_guide->body);
        m_content->setCurrentWidget(m_scroll);
        break;
    case Content::Editing:
        m_content->setCurrentWidget(m_editor);
        break;
    }
}

QString GuideSheet::demoText() {
    using namespace DemoCast;
    // All seven places are filled by one arg call, so a percent sign in an inserted name is not
    // taken for another place. The arguments follow the numbers: %5 is the engineer's full name
    // and %7 the same person's first name.
    return tr("# Welcome to %1\n\n"
              "We build the payments platform behind %2 and 40 other merchants. This guide covers your first two "
              "weeks.\n\n"
              "## Who's who\n\n"
              "- **%3**, Head of Platform: owns the roadmap and the Thursday review\n"
              "- **%4**, Product Manager: your first stop for anything on the platform\n"
              "- **%5**, Staff Engineer: knows the ledger inside out\n\n"
              "## Words you'll hear\n\n"
              "- **%6**: the new double-entry ledger\n"
              "- **Dual-write**: writing to both ledgers until the cutover\n\n"
              "## Your first week\n\n"
              "1. Sit in on the platform standup\n"
              "2. Read the last three shared recaps\n"
              "3. Ask %7 for a walkthrough of the reconciliation report\n")
        .arg(company, largestCustomer().name, rollbackOwner.full(), standupHost.full(), migrationEngineer.full(),
             migrationProject, migrationEngineer.first);
}

} // namespace doduvadiv::app
