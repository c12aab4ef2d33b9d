/*
 * Takes one correction from the heard words to the applied fix. The constructor builds the form
 * and ends in ask, which requests a suggestion asynchronously or, with no model or no
 * suggestCorrection, goes straight to take with none. take fills the field and the row of
 * alternatives. refresh derives the spinner, the note and the state of the Fix button from
 * m_thinking, the field and the checkbox, and apply passes the result on and closes the dialog.
 */
#include "richtext/FixWordSheet.h"

#include "widgets/BusyIndicator.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

namespace {

// Plain text format shows tags in the text literally, and a palette role instead of a fixed colour
// lets the label follow palette changes.
QLabel *secondary(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Strips spaces and tabs but leaves line breaks. For a space, a tab, "abc" and a space, start
// stops at 2 and end at 5, which gives "abc".
QString trimBlanks(const QString &text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Case counts: "Anna" for a heard "anna" can be applied, while "anna " with a trailing space
// can't.
bool FixWordSheet::canFix(const QString &correct, const QString &heard) {
    // The model trims both before it compares: an edit that only adds blanks changes nothing.
    return !trimBlanks(correct).isEmpty() && correct.trimmed() != heard.trimmed();
}

QString FixWordSheet::rememberNote(bool remember, const QString &correct, const QString &heard) {
    if (!remember)
        return tr("Only this meeting is changed.");
    // Both values go in with one arg call, so a "%2" typed into the correction stays as typed. An
    // ellipsis holds the place of a correction not yet entered.
    return tr("Doduvadiv will listen for \u201C%1\u201D and fix \u201C%2\u201D automatically from now on.")
        .arg(correct.isEmpty() ? QStringLiteral("\u2026") : correct, heard);
}

FixWordSheet::FixWordSheet(const TextActions::Fix &fix, QWidget *parent) : QDialog(parent), m_fix(fix) {
    setWindowTitle(tr("Fix a transcription mistake"));
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *title = new QLabel(tr("Fix a transcription mistake"), this);
    title->setFont(TextStyles::title3(QFont::DemiBold));
    column->addWidget(title);

    auto *heard = new QVBoxLayout;
    heard->setSpacing(4);
    heard->addWidget(secondary(tr("Heard"), TextStyles::caption(), this));
    auto *heardText = new QLabel(tr("\u201C%1\u201D").arg(fix.selection), this);
    heardText->setTextFormat(Qt::PlainText);
    heardText->setWordWrap(true);
    heardText->setFont(TextStyles::body(QFont::Medium));
    heard->addWidget(heardText);
    column->addLayout(heard);

    auto *should = new QVBoxLayout;
    should->setSpacing(6);
    should->addWidget(secondary(tr("Should be"), TextStyles::caption(), this));
    auto *fieldRow = new QHBoxLayout;
    m_correct = new QLineEdit(this);
    m_correct->setPlaceholderText(tr("Correct words"));
    connect(m_correct, &QLineEdit::textChanged, this, &FixWordSheet::refresh);
    fieldRow->addWidget(m_correct, 1);
    m_spinner = new BusyIndicator(12, this);
    fieldRow->addWidget(m_spinner);
    should->addLayout(fieldRow);
    m_alternatives = new QWidget(this);
    m_alternativeRow = new QHBoxLayout(m_alternatives);
    m_alternativeRow->setContentsMargins(0, 0, 0, 0);
    m_alternativeRow->setSpacing(6);
    m_alternativeRow->addWidget(secondary(tr("Or:"), TextStyles::caption(), m_alternatives));
    m_alternativeRow->addStretch(1);
    m_alternatives->hide();
    should->addWidget(m_alternatives);
    m_why = secondary(QString(), TextStyles::caption(), this);
    m_why->hide();
    should->addWidget(m_why);
    column->addLayout(should);

    m_remember = new QCheckBox(tr("Remember this for future meetings"), this);
    // Checked before the signal is connected: refresh uses m_note and m_apply, which are still
    // null at this point.
    m_remember->setChecked(true);
    connect(m_remember, &QCheckBox::toggled, this, &FixWordSheet::refresh);
    column->addWidget(m_remember);
    m_note = secondary(QString(), TextStyles::caption(), this);
    column->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take the
    // Return key from Fix.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_apply = new QPushButton(tr("Fix"), this);
    m_apply->setDefault(true);
    connect(m_apply, &QPushButton::clicked, this, &FixWordSheet::apply);
    buttons->addWidget(m_apply);
    column->addLayout(buttons);

    // Both calls need the finished form. ask comes last because without a model it runs take at
    // once, which writes to the field and the alternatives.
    refresh();
    ask();
}

void FixWordSheet::ask() {
    const TextActions::ModelAccess &access = TextActions::shared().access();
    if (!TextActions::shared().model() || !access.suggestCorrection) {
        take(std::nullopt);
        return;
    }
    // With the sheet as context, a reply that arrives after the sheet is deleted is dropped
    // instead of reaching a dead object.
    QCoro::connect(access.suggestCorrection(m_fix.selection, m_fix.sentence, m_fix.meetingTitle), this,
                   [this](std::optional<TextActions::Suggestion> suggestion) { take(std::move(suggestion)); });
}

void FixWordSheet::take(std::optional<TextActions::Suggestion> suggestion) {
    // With no suggestion an empty field gets the heard words, for which canFix is false, so Fix
    // stays disabled until the user changes them.
    m_suggestion = std::move(suggestion);
    // What the user typed meanwhile stays.
    if (m_correct->text().isEmpty())
        m_correct->setText(m_suggestion ? m_suggestion->correct : m_fix.selection);
    // Filling the field above may already have run refresh with m_thinking still true; the refresh
    // at the end is the one that hides the spinner.
    m_thinking = false;
    if (m_suggestion) {
        // Buttons are added here and not removed again, so take must run once per sheet, as the
        // single ask in the constructor sees to.
        for (const QString &alternative : m_suggestion->alternatives) {
            auto *button = new QPushButton(m_alternatives);
            // Shown as the model wrote it: "&" is a letter.
            button->setText(QString(alternative).replace(QLatin1Char('&'), QStringLiteral("&&")));
            button->setFont(TextStyles::caption());
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, alternative] { m_correct->setText(alternative); });
            // The last item of the row is the stretch. With the "Or:" label and the stretch the
            // count is 2, so the first button goes to index 1 and the next to 2, in the model's
            // order.
            m_alternativeRow->insertWidget(m_alternativeRow->count() - 1, button);
        }
        m_alternatives->setVisible(!m_suggestion->alternatives.isEmpty());
        m_why->setText(m_suggestion->why);
        m_why->setVisible(!m_suggestion->why.isEmpty());
    }
    refresh();
}

QList<QPushButton *> FixWordSheet::alternativeButtons() const { return m_alternatives->findChildren<QPushButton *>(); }

void FixWordSheet::refresh() {
    m_spinner->setVisible(m_thinking);
    m_note->setText(rememberNote(m_remember->isChecked(), m_correct->text(), m_fix.selection));
    m_apply->setEnabled(canFix(m_correct->text(), m_fix.selection));
}

void FixWordSheet::apply() {
    if (!m_apply->isEnabled())
        return;
    const TextActions::ModelAccess &access = TextActions::shared().access();
    // The meeting goes out as an upper-case UUID without braces, or as nullopt when the fix
    // carries no meeting.
    if (TextActions::shared().model() && access.applyCorrection)
        access.applyCorrection(m_fix.selection, m_correct->text(),
                               m_fix.meetingID ? std::optional(m_fix.meetingID->toString(QUuid::WithoutBraces).toUpper())
                                               : std::nullopt,
                               m_remember->isChecked());
    accept();
}

} // namespace doduvadiv::app
