/*
 * Keeps one page of blocks in step with the active team's guides. The constructor builds each
 * block once; after that refresh() derives a state from the model and changes only texts, the
 * header action and which blocks are visible. Row clicks, buttons and requests left on the model
 * all end in present(), which opens a window-modal sheet and remembers it in a guarded pointer
 * until it is deleted. An open-guide request may first wait for the guide list to load, so that
 * path checks again that the section, the model and the request still stand before it goes on.
 */
#include "screens/guides/GuidesSection.h"

#include "screens/guides/GuideDraftSheets.h"
#include "screens/guides/GuideParts.h"
#include "screens/guides/GuideRow.h"
#include "screens/guides/GuideSheet.h"
#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"
#include "widgets/LazyRows.h"
#include "widgets/TeamParts.h"

#include "model/AppModel.h"
#include "model/team/TeamGuides.h"
#include "model/team/TeamState.h"
#include "widgets/BusyIndicator.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// A row of the progress kind: a 24-point column for its symbol, then a title and a caption.
QWidget *progressRow(QWidget *symbol, ClampedText *title, const QString &caption, QWidget *parent,
                     QHBoxLayout **out = nullptr) {
    // The symbol and title may arrive without a parent: they are adopted here, so the row owns
    // them. The row's layout is handed back through out for callers that append controls after the
    // texts, as the draft row does with its two buttons.
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    auto *column = new QWidget(row);
    column->setFixedWidth(24);
    auto *cl = new QHBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    symbol->setParent(column);
    cl->addWidget(symbol, 0, Qt::AlignCenter);
    h->addWidget(column, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title->setParent(row);
    texts->addWidget(title);
    ClampedText *second = HomeLook::text(TextStyles::caption(), 0, HomeLook::ink(HomeColor::Muted), row);
    second->setText(caption);
    texts->addWidget(second);
    h->addLayout(texts, 1);
    if (out)
        *out = h;
    return row;
}
} // namespace

// Several members start without a parent and get one as their block is laid out. The signals are
// connected and refresh() called only at the end, because refresh() touches the header and all the
// blocks built before it.
GuidesSection::GuidesSection(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model), m_header(new HomeSectionHeader(tr("Onboarding guides"), this)),
      m_draftTitle(HomeLook::text(TextStyles::callout(QFont::Medium), 1)), m_discard(new TeamLink(tr("Discard"))),
      m_review(new QPushButton(tr("Review"))), m_problem(new TeamProblemRow(QString(), this)),
      m_emptyButton(new QPushButton(tr("Write an onboarding guide"))) {
    setObjectName(QStringLiteral("guidesSection"));
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(6);
    c->addWidget(m_header);

    ClampedText *writingTitle = HomeLook::text(TextStyles::callout(QFont::Medium), 1);
    writingTitle->setText(tr("Writing an onboarding guide…"));
    m_writing = progressRow(new BusyIndicator(12), writingTitle,
                            tr("This takes a minute or two. It shows up here when it's ready."), this);
    c->addWidget(m_writing);

    QHBoxLayout *draftRow = nullptr;
    m_draft = progressRow(new GuideSymbol(QStringLiteral("sparkles"), 16, 24, GuideSymbol::tint(HomeColor::Accent)),
                          m_draftTitle, tr("Draft ready. Review it, then share it with the team."), this, &draftRow);
    draftRow->addSpacing(8);
    m_discard->setParent(m_draft);
    m_review->setParent(m_draft);
    m_review->setDefault(false);
    // A push button inside a dialog is auto-default unless told otherwise; with this off, Return
    // doesn't press Review by itself.
    m_review->setAutoDefault(false);
    draftRow->addWidget(m_discard, 0, Qt::AlignVCenter);
    draftRow->addWidget(m_review, 0, Qt::AlignVCenter);
    c->addWidget(m_draft);

    m_problem->setFont(TextStyles::caption());
    c->addWidget(m_problem);

    m_empty = new QWidget(this);
    auto *e = new QHBoxLayout(m_empty);
    e->setContentsMargins(0, 0, 0, 0);
    e->setSpacing(12);
    e->addWidget(new GuideSymbol(QStringLiteral("book.pages"), 22, 26, GuideSymbol::tint(HomeColor::Accent), m_empty),
                 0, Qt::AlignTop);
    auto *block = new QVBoxLayout;
    block->setSpacing(6);
    ClampedText *explain = HomeLook::text(TextStyles::callout(), 0, HomeLook::ink(HomeColor::Muted), m_empty);
    explain->setText(tr("Help new teammates get up to speed. Doduvadiv writes a guide from your team glossary, the "
                        "recaps your team shared and the org chart; you edit it, then share it here."));
    block->addWidget(explain);
    m_emptyButton->setParent(m_empty);
    m_emptyButton->setAutoDefault(false);
    block->addWidget(m_emptyButton, 0, Qt::AlignLeft);
    e->addLayout(block, 1);
    c->addWidget(m_empty);

    KeyedRows<TeamTools::Guide> *guides = model.guides()->guideRows();
    // The clock given to each row goes through this guarded pointer, so a row that asks for the
    // time after the model is gone gets the system's UTC time, not a dangling call.
    QPointer<AppModel> m(&model);
    // The first lambda builds a row, the second gives an existing one another record. That is why
    // the click handler asks the row for its guide when clicked: a guide captured at creation
    // would open the wrong sheet once the row had been updated.
    m_rows = LazyRows::column(
        guides, KeyedRows<TeamTools::Guide>::RecordRole, std::numeric_limits<int>::max(),
        [this, guides, m](int row, QWidget *parent) -> QWidget * {
            auto *r = new GuideRow(guides->rows()[size_t(row)], [m] { return m ? m->now() : QDateTime::currentDateTimeUtc(); },
                                   parent);
            connect(r, &TeamRowButton::clicked, this, [this, r] { open(r->guide()); });
            return r;
        },
        [guides](QWidget *w, int row) { static_cast<GuideRow *>(w)->setGuide(guides->rows()[size_t(row)]); }, this);
    c->addWidget(m_rows);

    connect(m_discard, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->guides()->discardGuideDraft();
    });
    connect(m_review, &QPushButton::clicked, this, &GuidesSection::openReview);
    connect(m_emptyButton, &QPushButton::clicked, this, &GuidesSection::openWriter);
    TeamGuides *g = model.guides();
    // What is shown depends on the writing set, the drafts, the problem and the guide list, so a
    // change in one of them recomputes everything. The teams' signal below is needed too, since
    // the active team's ID selects the writing and draft entries.
    for (auto signal : {&TeamGuides::writingGuidesChanged, &TeamGuides::guideDraftsChanged,
                        &TeamGuides::guideProblemChanged, &TeamGuides::teamGuidesChanged})
        connect(g, signal, this, &GuidesSection::refresh);
    connect(model.teams(), &TeamState::teamsChanged, this, &GuidesSection::refresh);
    connect(g, &TeamGuides::openGuideChanged, this, &GuidesSection::followOpenGuide);
    connect(g, &TeamGuides::reviewGuideDraftChanged, this, &GuidesSection::followReview);
    refresh();
    // Requests left by a tap before the page was built are taken now.
    followOpenGuide();
    followReview();
}

GuidesSection::~GuidesSection() {
    // Sheets are children: they go with the section, without calling back.
    for (QDialog *sheet : std::initializer_list<QDialog *>{m_writer, m_reviewSheet, m_opened})
        if (sheet)
            sheet->disconnect(this);
}

// Gives no draft when the model is gone, no team is active or the team has none stored. The result
// is a copy, so it stays valid when the model's drafts change.
std::optional<GuideDraft> GuidesSection::draft() const {
    if (!m_model)
        return std::nullopt;
    const std::optional<QString> team = m_model->teams()->activeTeamID();
    if (!team)
        return std::nullopt;
    const auto &drafts = m_model->guides()->guideDrafts();
    const auto it = drafts.constFind(*team);
    return it == drafts.cend() ? std::nullopt : std::optional<GuideDraft>(*it);
}

// The order of the tests is the priority: writing, then a draft, then the list. A team with three
// guides and a draft is DraftReady, not Listing; its guide rows stay on the page all the same,
// because refresh() never hides them.
GuidesSection::State GuidesSection::state() const {
    if (!m_model)
        return State::Empty;
    const std::optional<QString> team = m_model->teams()->activeTeamID();
    if (team && m_model->guides()->writingGuides().contains(*team))
        return State::Writing;
    if (draft())
        return State::DraftReady;
    return m_model->guides()->teamGuides().empty() ? State::Empty : State::Listing;
}

void GuidesSection::refresh() {
    if (!m_model)
        return;
    const State s = state();
    // openWriter() doesn't check for a guide in progress. While one is being written, the header
    // loses its action and the empty block is hidden, so no button of this section leads to the
    // writer.
    if (s == State::Writing)
        m_header->setAction(std::nullopt);
    else
        m_header->setAction(tr("Write a guide…"), [this] { openWriter(); });
    m_writing->setVisible(s == State::Writing);
    m_draft->setVisible(s == State::DraftReady);
    if (const std::optional<GuideDraft> d = draft())
        m_draftTitle->setText(d->title);
    // The problem line doesn't depend on the state: it can stand beside the draft row, the empty
    // block or the list.
    const std::optional<QString> &problem = m_model->guides()->guideProblem();
    m_problem->setProblem(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    m_empty->setVisible(s == State::Empty);
}

// Closing the sheet deletes it, which resets the guarded pointer in the slot; the "already open"
// tests in the callers rely on that. open() returns at once, so nothing after a call to present()
// may assume the user is done.
template <typename Sheet> void GuidesSection::present(QPointer<Sheet> &slot, Sheet *sheet) {
    slot = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void GuidesSection::openWriter() {
    if (!m_model || m_writer)
        return;
    present(m_writer, new GuideWriterSheet(*m_model, this));
}

// A review needs a draft of the active team. Without one the call does nothing, even when it comes
// from a request on the model.
void GuidesSection::openReview() {
    if (!m_model || m_reviewSheet || !draft())
        return;
    present(m_reviewSheet, new GuideReviewSheet(*m_model, this));
}

void GuidesSection::open(const TeamTools::Guide &guide) {
    if (!m_model)
        return;
    // Unlike the writer and the review, a second guide replaces the first. The closed sheet is
    // deleted later from the event loop; by then the slot points to the new sheet, so that
    // deletion doesn't clear it.
    if (m_opened)
        m_opened->close();
    present(m_opened, new GuideSheet(*m_model, guide, this));
}

GuideRow *GuidesSection::row(int index) const { return static_cast<GuideRow *>(m_rows->widgetForRow(index)); }
// The getters ask for visibility relative to the section, so they answer correctly even while the
// page itself isn't on screen.
QString GuidesSection::draftTitle() const { return m_draft->isVisibleTo(this) ? m_draftTitle->text() : QString(); }
QPushButton *GuidesSection::discardButton() const { return m_discard; }
bool GuidesSection::writingShown() const { return m_writing->isVisibleTo(this); }
bool GuidesSection::draftShown() const { return m_draft->isVisibleTo(this); }
bool GuidesSection::emptyShown() const { return m_empty->isVisibleTo(this); }
QString GuidesSection::problemText() const { return m_problem->isVisibleTo(this) ? m_problem->problem() : QString(); }

// An empty request ends here, so a change signal caused by clearing the request starts no second
// lookup.
void GuidesSection::followOpenGuide() {
    if (!m_model)
        return;
    const std::optional<QString> id = m_model->guides()->openGuide();
    if (!id)
        return;
    QCoro::connect(openRequested(*id), this, [] {});
}

// A guide not in the list yet (the tap came before the refresh) is looked
// for once more on the server; the request is cleared either way.
QCoro::Task<void> GuidesSection::openRequested(QString id) {
    // The newest request wins. If request 1 is waiting for the list when another arrives,
    // m_openRequest becomes 2; request 1 then wakes, sees 1 != 2 and stops, leaving the clearing
    // and opening to request 2. The ID is taken by value because it must outlive the caller across
    // the wait.
    const quint64 request = ++m_openRequest;
    QPointer<GuidesSection> self(this);
    const auto find = [&]() -> std::optional<TeamTools::Guide> {
        for (const TeamTools::Guide &g : m_model->guides()->teamGuides())
            if (g.id == id)
                return g;
        return std::nullopt;
    };
    std::optional<TeamTools::Guide> found = find();
    if (!found) {
        co_await m_model->guides()->loadGuides();
        // The section is tested first: the other two conditions read its members, and so does
        // find(). The section or the model can be destroyed during the wait.
        if (!self || !m_model || request != m_openRequest)
            co_return;
        found = find();
    }
    // Cleared only if the model still holds this ID, so a request for another guide isn't lost. It
    // happens before the sheet opens and also when the guide wasn't found; otherwise the same
    // request would be taken up again.
    if (m_model->guides()->openGuide() == id)
        m_model->guides()->setOpenGuide(std::nullopt);
    if (found)
        open(*found);
    Q_EMIT requestTaken();
}

void GuidesSection::followReview() {
    if (!m_model || !m_model->guides()->reviewGuideDraft())
        return;
    // The flag is reset before the review opens, so a change signal from the reset stops at the
    // test above.
    m_model->guides()->setReviewGuideDraft(false);
    openReview();
    Q_EMIT requestTaken();
}

} // namespace doduvadiv::app
