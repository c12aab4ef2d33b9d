/*
 * Implements two dialogs around guides drafted for a team: one starts a writing run, the other
 * shows the finished draft for editing. Each has a stack of two pages that is switched by index,
 * so the order in which pages are added matters. Both look up the active team's entry in
 * TeamGuides and listen to its change signals instead of waiting for a result. The writer closes
 * when the run it started ends; the review sheet swaps its editor for a message when the draft
 * goes away.
 */
#include "screens/guides/GuideDraftSheets.h"

#include "screens/guides/GuideEditor.h"
#include "screens/guides/GuideParts.h"

#include "model/AppModel.h"
#include "model/team/TeamGuides.h"
#include "model/team/TeamState.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
QLabel *sheetTitle(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::system(17, QFont::DemiBold));
    return label;
}

QLabel *secondaryText(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TextStyles::callout());
    // A palette role instead of a fixed colour, so the text follows a change of theme by itself.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}
} // namespace

// ---- writer --------------------------------------------------------------------

GuideWriterSheet::GuideWriterSheet(AppModel &model, QWidget *parent)
    : QDialog(parent), m_model(&model), m_faces(new QStackedWidget(this)), m_focus(new QLineEdit),
      m_search(new QCheckBox(tr("Also look in my connected tools (team wiki, docs, Slack)"))),
      m_cancel(new QPushButton(tr("Cancel"))), m_write(new QPushButton(tr("Write Guide"))), m_reading(new QLabel),
      m_close(new QPushButton(tr("Close"))) {
    setObjectName(QStringLiteral("guideWriterSheet"));
    setWindowTitle(tr("Write an onboarding guide"));
    setFixedWidth(600);
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(24, 24, 24, 24);
    c->setSpacing(14);
    c->addWidget(sheetTitle(tr("Write an onboarding guide"), this));
    c->addWidget(m_faces);

    auto *form = new QWidget;
    auto *f = new QVBoxLayout(form);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(14);
    f->addWidget(secondaryText(tr("Doduvadiv writes the guide from what your team shares: the team glossary, recent "
                                  "shared recaps and the org chart. Your own meetings stay private. You can edit "
                                  "everything before sharing."),
                               form));
    auto *focusBlock = new QVBoxLayout;
    focusBlock->setSpacing(4);
    auto *focusLabel = new QLabel(tr("Who is it for? (optional)"), form);
    focusLabel->setFont(TextStyles::callout(QFont::Medium));
    focusLabel->setBuddy(m_focus);
    m_focus->setPlaceholderText(tr("e.g. a new account executive on the sales team"));
    m_focus->setAccessibleName(tr("Who is it for?"));
    focusBlock->addWidget(focusLabel);
    focusBlock->addWidget(m_focus);
    f->addLayout(focusBlock);
    m_search->setToolTip(tr("Reads onboarding and process docs through your Sources. Slower; check the draft for "
                            "anything that shouldn't be shared."));
    f->addWidget(m_search);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_write);
    f->addLayout(buttons);
    // Added first and therefore index 0, the page a new stack shows.
    m_faces->addWidget(form);

    auto *note = new QWidget;
    auto *n = new QVBoxLayout(note);
    n->setContentsMargins(0, 0, 0, 0);
    n->setSpacing(14);
    auto *reading = new QHBoxLayout;
    reading->setSpacing(12);
    reading->addWidget(new BusyIndicator(12, note));
    m_reading->setFont(TextStyles::callout(QFont::Medium));
    reading->addWidget(m_reading, 1);
    n->addLayout(reading);
    n->addWidget(secondaryText(tr("This can take a minute or two. You can close this window and keep working: the "
                                  "guide appears under Onboarding guides on the Team page when it's ready, and you'll "
                                  "get a notification."),
                               note));
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(m_close);
    n->addLayout(closeRow);
    // Index 1, which write() switches to.
    m_faces->addWidget(note);

    // Return in the focus field presses the default button, which is Write Guide.
    m_cancel->setAutoDefault(false);
    m_write->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_write, &QPushButton::clicked, this, &GuideWriterSheet::write);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(model.guides(), &TeamGuides::writingGuidesChanged, this, &GuideWriterSheet::followWriting);
    // Records whether a run is already under way, so followWriting() has a true starting point for
    // its first comparison. Such a run also keeps the button disabled until it ends.
    m_wasWriting = writingForTeam();
    m_write->setEnabled(!m_wasWriting);
    m_focus->setFocus();
}

// Runs are tracked per team: one for another team does not count, and without a model or an active
// team the answer is false.
bool GuideWriterSheet::writingForTeam() const {
    if (!m_model)
        return false;
    const std::optional<QString> team = m_model->teams()->activeTeamID();
    return team && m_model->guides()->writingGuides().contains(*team);
}

// Starts one run per sheet at most, and none while the active team already has one. The sheet then
// stays open on its second page, and followWriting() closes it later.
void GuideWriterSheet::write() {
    if (!m_model || m_started || writingForTeam())
        return;
    // Only the form's own state goes: the focus as typed, untrimmed.
    m_model->guides()->startGuide(m_focus->text(), m_search->isChecked());
    // Set after startGuide(), so a change signalled during that call updates the state in
    // followWriting() but cannot close the sheet.
    m_started = true;
    m_reading->setText(m_search->isChecked() ? tr("Reading your team's notes and sources…")
                                             : tr("Reading your team's notes…"));
    m_faces->setCurrentIndex(1);
    // The default moves along with the page: Return should now press Close, as Write Guide is on
    // the page that was just hidden.
    m_write->setDefault(false);
    m_close->setDefault(true);
    m_close->setFocus();
    // The second page needs a different height; the width stays at the fixed 600.
    adjustSize();
}

QString GuideWriterSheet::noteText() const { return m_started ? m_reading->text() : QString(); }

// Closes when a writing run it started ends; never on the first look.
void GuideWriterSheet::followWriting() {
    const bool writing = writingForTeam();
    m_write->setEnabled(!writing);
    // Looks for the step from writing to not writing. If a run begins, false becomes true and
    // nothing ends; when it finishes, true becomes false and this holds once. It has to be
    // computed before m_wasWriting is overwritten.
    const bool ended = m_wasWriting && !writing;
    m_wasWriting = writing;
    // The end of a run that was already going when the sheet opened just enables the button again.
    if (ended && m_started)
        accept();
}

// ---- review --------------------------------------------------------------------

GuideReviewSheet::GuideReviewSheet(AppModel &model, QWidget *parent)
    : QDialog(parent), m_model(&model), m_faces(new QStackedWidget(this)),
      m_gone(new QLabel(tr("This draft was already shared or discarded."))) {
    setObjectName(QStringLiteral("guideReviewSheet"));
    setWindowTitle(tr("Review the guide"));
    setFixedSize(760, 640);
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    auto *title = sheetTitle(tr("Review the guide"), this);
    title->setContentsMargins(20, 20, 20, 20);
    c->addWidget(title);
    c->addWidget(GuideParts::divider(this));
    c->addWidget(m_faces, 1);
    auto *gone = new QWidget;
    auto *g = new QVBoxLayout(gone);
    g->setContentsMargins(20, 20, 20, 20);
    m_gone->setForegroundRole(QPalette::PlaceholderText);
    g->addWidget(m_gone);
    g->addStretch(1);
    // Added first, so it is index 0 and stays on show when there is no draft to edit; goneShown()
    // and follow() rely on that index.
    m_faces->addWidget(gone);

    const std::optional<QString> team = model.teams()->activeTeamID();
    if (team && model.guides()->guideDrafts().contains(*team)) {
        // A copy taken at opening. The editor works from its title and body, and a later change to
        // the stored draft is not carried into it.
        const GuideDraft draft = model.guides()->guideDrafts().value(*team);
        // The editor keeps the callbacks, so they test for the sheet before closing it. One ends
        // the dialog as accepted, the other as rejected.
        QPointer<GuideReviewSheet> self(this);
        const auto dismiss = [self] {
            if (self)
                self->done(QDialog::Accepted);
        };
        m_editor = new GuideEditor(model, std::nullopt, draft.title, draft.body, tr("Share with Team"), dismiss,
                                   [self] {
                                       if (self)
                                           self->reject();
                                   });
        m_faces->addWidget(m_editor);
        // Needed because adding a second page leaves the first one current.
        m_faces->setCurrentWidget(m_editor);
    }
    connect(model.guides(), &TeamGuides::guideDraftsChanged, this, &GuideReviewSheet::follow);
    // A change of teams counts too, since it can alter which team is active and so which draft is
    // looked up.
    connect(model.teams(), &TeamState::teamsChanged, this, &GuideReviewSheet::follow);
}

bool GuideReviewSheet::goneShown() const { return m_faces->currentIndex() == 0; }

// Edits live in the editor; the sheet only notices the draft going away.
void GuideReviewSheet::follow() {
    // Without an editor the sheet opened on the message, and there is nothing to watch.
    if (!m_model || !m_editor)
        return;
    const std::optional<QString> team = m_model->teams()->activeTeamID();
    // As long as the active team has a draft, the page is left alone, so edits in progress are not
    // disturbed.
    if (team && m_model->guides()->guideDrafts().contains(*team))
        return;
    // The editor stays in the stack behind the message, and this method does not bring it back if
    // a draft appears again.
    m_faces->setCurrentIndex(0);
}

} // namespace doduvadiv::app
