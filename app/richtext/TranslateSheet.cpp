/*
 * Translates one fixed text into the picked language and shows the answer, or the failure message
 * in the same place, for reading and copying. The constructor builds the widgets and then calls
 * setLanguage(), which records the language and calls run(). When an answer comes, it is stored in
 * m_result and refresh() updates the text, the page and the Copy button. Each run takes a new
 * generation number, and an answer with an outdated number is ignored.
 */
#include "richtext/TranslateSheet.h"

#include "richtext/SelectableText.h"
#include "widgets/BusyIndicator.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

namespace {
constexpr int sourceLines = 4;
}

TranslateSheet::TranslateSheet(const TextActions::Translation &request, QWidget *parent)
    : QDialog(parent), m_request(request) {
    setWindowTitle(tr("Translate"));
    setFixedWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(tr("Translate"), this);
    title->setFont(TextStyles::title3(QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    m_picker = new QComboBox(this);
    m_picker->setFixedWidth(190);
    m_picker->addItems(TextActions::languages());
    // addItems() selects the first entry, which may not be the requested language, so the picker
    // is emptied until setLanguage() sets it.
    m_picker->setCurrentIndex(-1);
    // textActivated fires only for a choice by the user, so the setCurrentIndex() call in
    // setLanguage() does not come back here.
    connect(m_picker, &QComboBox::textActivated, this, &TranslateSheet::setLanguage);
    header->addWidget(m_picker);
    column->addLayout(header);

    m_source = new QLabel(request.text, this);
    m_source->setTextFormat(Qt::PlainText);
    m_source->setWordWrap(true);
    m_source->setFont(TextStyles::callout());
    m_source->setForegroundRole(QPalette::PlaceholderText);
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Limits the label to the height of four lines; a longer text is cut off there without an
    // ellipsis.
    m_source->setMaximumHeight(sourceLines * m_source->fontMetrics().lineSpacing());
    m_source->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(m_source);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    m_area = new QStackedWidget(this);
    m_area->setMinimumHeight(60);
    auto *working = new QWidget(m_area);
    auto *workingRow = new QHBoxLayout(working);
    workingRow->setContentsMargins(0, 0, 0, 0);
    workingRow->setSpacing(8);
    workingRow->addWidget(new BusyIndicator(12, working), 0, Qt::AlignTop);
    auto *translating = new QLabel(tr("Translating\u2026"), working);
    translating->setForegroundRole(QPalette::PlaceholderText);
    workingRow->addWidget(translating, 1, Qt::AlignTop | Qt::AlignLeft);
    // refresh() switches by number, so the order matters: the working page must be added first, as
    // 0, and the scroll area second, as 1.
    m_area->addWidget(working);
    auto *scroll = new QScrollArea(m_area);
    scroll->setFrameShape(QFrame::NoFrame);
    // The text follows the width of the area, and with the horizontal bar off it scrolls only
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMaximumHeight(260);
    m_text = new SelectableText(scroll);
    scroll->setWidget(m_text);
    m_area->addWidget(scroll);
    column->addWidget(m_area);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_copy = new QPushButton(tr("Copy"), this);
    // Buttons in a dialog are auto-default, and a focused one would take over the Enter key; this
    // leaves Enter with Done.
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, &TranslateSheet::copy);
    buttons->addWidget(m_copy);
    m_done = new QPushButton(tr("Done"), this);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_done);
    column->addLayout(buttons);

    // Opening picks the request's language, which starts the first run.
    setLanguage(request.language);
}

void TranslateSheet::setLanguage(const QString &language) {
    if (language == m_language)
        return;
    // Must be set before run(), which reads it for the request.
    m_language = language;
    // An unknown language gives -1 and leaves the picker blank, but the run still uses it.
    m_picker->setCurrentIndex(m_picker->findText(language));
    run();
}

void TranslateSheet::run() {
    m_working = true;
    // If run 2 starts while run 1 is pending, answer 1 compares 1 with 2 and returns. m_working
    // then stays true, so the working page remains until answer 2.
    const quint64 generation = ++m_generation;
    refresh();
    // Runs are not cancelled: only the newest one shows, whether it succeeds or fails.
    QCoro::connect(TextActions::settledTranslation(m_request.text, m_language), this,
                   [this, generation](TextActions::TranslationOutcome outcome) {
                       if (generation != m_generation)
                           return;
                       // A failure message takes the place of the translation, so it is shown,
                       // selected and copied by the same code.
                       m_result = outcome.translation ? *outcome.translation : outcome.error;
                       m_working = false;
                       refresh();
                   });
}

// Called when a run starts and when it ends. The text widget is updated on both occasions, but
// during a run it is hidden behind the working page and still holds the previous result.
void TranslateSheet::refresh() {
    m_area->setCurrentIndex(m_working ? 0 : 1);
    m_text->update(m_result, Fonts::system(14), NamedColors::color(NamedColor::Label, palette()), TextSource{});
    m_copy->setEnabled(!m_working && !m_result.isEmpty());
}

void TranslateSheet::copy() {
    // Repeats the condition that enables the button, since copy() is public and can be called
    // without it.
    if (!m_working && !m_result.isEmpty())
        QApplication::clipboard()->setText(m_result);
}

} // namespace doduvadiv::app
