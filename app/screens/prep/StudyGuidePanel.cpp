/*
 * Draws the study guide from the model's practice data and sends the user's two requests on:
 * writing goes straight to the model, a focus round goes out as the practiceFocus signal. Changes
 * to the guide, its writing, the quiz history or the provider settings all lead to refresh(),
 * which works out every visibility and text again. The only data held is the term list, used both
 * to write a guide and to narrow its focus to terms the page has. Colours baked into the heading
 * icon are handled apart, by restyle().
 */
#include "screens/prep/StudyGuidePanel.h"

#include "model/AppModel.h"
#include "richtext/MarkdownView.h"
#include "widgets/SetupParts.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardSurface.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"
#include "learning/Prep.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {


StudyGuidePanel::StudyGuidePanel(AppModel &model, std::vector<TermEntry> entries, QWidget *parent)
    : QWidget(parent), m_model(&model), m_entries(std::move(entries)) {
    setObjectName(QStringLiteral("studyGuidePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_headingIcon = new QLabel(this);
    header->addWidget(m_headingIcon, 0, Qt::AlignVCenter);
    m_heading = new ToneLabel(tr("Your study guide"), TextStyles::headline(), NamedColor::Label, this);
    header->addWidget(m_heading, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_spinner = new BusyIndicator(14, this);
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_write = new QPushButton(this);
    m_write->setObjectName(QStringLiteral("writeStudyGuide"));
    m_write->setToolTip(tr("Written from your practice and prep history: what you keep getting wrong and how to fix it"));
    header->addWidget(m_write, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_intro = new ToneLabel(intro, TextStyles::callout(), NamedColor::SecondaryLabel, this);
    // Plain text is set outright because a QLabel otherwise guesses, and could read a text that
    // looks like markup as rich text.
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);

    m_guide = new MarkdownView(this);
    m_guide->setSoftBreaks(true);
    column->addWidget(m_guide);

    m_footerRow = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footerRow);
    footer->setContentsMargins(0, 0, 0, 0);
    m_footer = new ToneLabel(QString(), TextStyles::caption(), NamedColor::TertiaryLabel, m_footerRow);
    m_footer->setTextFormat(Qt::PlainText);
    footer->addWidget(m_footer, 1, Qt::AlignVCenter);
    m_practice = new QPushButton(tr("Practice the focus terms"), m_footerRow);
    m_practice->setObjectName(QStringLiteral("practiceFocus"));
    SetupParts::makeProminent(m_practice);
    footer->addWidget(m_practice, 0, Qt::AlignVCenter);
    column->addWidget(m_footerRow);
    column->addStretch(1);

    // The terms are read at the click, not when connecting, so a list replaced through
    // setEntries() is the one used. The pointer clears itself if the model is destroyed first.
    connect(m_write, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->practice()->writeStudyGuide(m_entries);
    });
    // The guide is checked again and its focus filtered again at the click, since both the guide
    // and the terms can have changed since the button was made.
    connect(m_practice, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->practice()->studyGuide())
            Q_EMIT practiceFocus(focusSet(m_model->practice()->studyGuide()->focus, m_entries));
    });
    // One loop serves the three signals because their member pointers share one type, which the
    // braced list needs in order to compile.
    for (auto changed : {&PrepPractice::studyGuideChanged, &PrepPractice::writingStudyGuideChanged,
                         &PrepPractice::quizHistoryChanged})
        connect(model.practice(), changed, this, &StudyGuidePanel::refresh);
    // The provider settings matter because refresh() enables the write button only when a provider
    // is configured.
    connect(model.providers(), &ProviderSettings::keyPresenceChanged, this, &StudyGuidePanel::refresh);
    connect(model.providers(), &ProviderSettings::providerChanged, this, &StudyGuidePanel::refresh);
    restyle();
    refresh();
}

// Needs a refresh because the practice button's visibility depends on which focus keys are among
// the new terms.
void StudyGuidePanel::setEntries(std::vector<TermEntry> entries) {
    m_entries = std::move(entries);
    refresh();
}

// Makes the same struggles() call as the write button's enabling in refresh(), so the two agree on
// whether there is anything to write about. An existing guide is enough by itself, even with no
// struggles left.
bool StudyGuidePanel::wanted(const AppModel &model) {
    return model.practice()->studyGuide() || !Prep::struggles(model.practice()->quizHistory(), 1).isEmpty();
}

// Gathers the entry keys in a set first, so each focus key costs one lookup. Focus a, b, a against
// entries a and c gives just a: unknown keys drop out, repeats merge and the order is lost.
QSet<QString> StudyGuidePanel::focusSet(const QStringList &focus, const std::vector<TermEntry> &entries) {
    QSet<QString> keys;
    for (const TermEntry &e : entries)
        keys.insert(e.key);
    QSet<QString> out;
    for (const QString &k : focus)
        if (keys.contains(k))
            out.insert(k);
    return out;
}

QString StudyGuidePanel::guideText() const {
    return m_model && m_model->practice()->studyGuide() ? m_model->practice()->studyGuide()->text : QString();
}

void StudyGuidePanel::refresh() {
    if (!m_model)
        return;
    const PrepPractice &practice = *m_model->practice();
    const std::optional<StudyGuide> &guide = practice.studyGuide();
    const bool writing = practice.writingStudyGuide();
    m_spinner->setVisible(writing);
    // Hiding the button while the spinner shows keeps a second request from being started here
    // during the first.
    m_write->setVisible(!writing);
    m_write->setText(guide ? tr("Update") : tr("Write it"));
    // With a guide but no struggles the button reads "Update" and stays disabled.
    m_write->setEnabled(m_model->providers()->isConfigured() && !Prep::struggles(practice.quizHistory(), 1).isEmpty());
    m_intro->setVisible(!guide);
    m_guide->setVisible(guide.has_value());
    m_footerRow->setVisible(guide.has_value());
    // The hidden guide and footer keep their former contents; they are filled again before they
    // matter, as soon as a guide exists.
    if (!guide)
        return;
    m_guide->setMarkdown(guide->text);
    // Worked out when drawn; time passing alone does not redraw it.
    m_footer->setText(tr("Written %1 from your practice history.")
                          .arg(DateStyle::relativeNamed(guide->createdAt, m_model->now())));
    // Hidden when none of the focus terms is on this page, for instance after a change of terms,
    // as the round would have nothing to ask.
    m_practice->setVisible(!focusSet(guide->focus, m_entries).isEmpty());
}

// The pixmap is drawn in a fixed colour, so it does not follow the palette by itself;
// changeEvent() calls this again when the palette changes.
void StudyGuidePanel::restyle() {
    m_headingIcon->setPixmap(Symbols::pixmap(QStringLiteral("sparkles"), 14,
                                             NamedColors::color(NamedColor::Label, palette()), devicePixelRatioF()));
}

void StudyGuidePanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintCardSurface(painter, QRectF(rect()), palette());
}

void StudyGuidePanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace doduvadiv::app
