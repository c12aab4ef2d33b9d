/*
 * Shows a small popup beside a text selection, translates that text and lets the user copy the
 * result or put it back in place. The static show() opens the frame, which owns a content view;
 * the first time that view is shown it starts a run, provided consent is already stored. State
 * sits in plain members, and refresh() derives the visible page, the heights and the buttons from
 * them. Answers arrive asynchronously and carry a generation number, so a late one is dropped.
 * Replacing travels back through a callback to the frame, which compares the range with the text
 * it captured on opening.
 */
#include "richtext/TranslatePopover.h"

#include "richtext/MenuTextView.h"
#include "richtext/TextActions.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"

#include "model/settings/AppSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextBrowser>
#include <QTextLayout>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

namespace {

constexpr int popoverWidth = 340;
constexpr int padding = 14;
constexpr int selectedLines = 3;
// Caps the result browser and also the page stack in refresh(); a longer translation scrolls
// inside the browser.
constexpr int resultMaxHeight = 220;

// The values double as indexes into the stacked widget, so the constructor has to insert the pages
// in this order and refresh() can switch by name.
enum Page { ConsentPage, WorkingPage, ErrorPage, ResultPage };

// A QPointer, because the popover deletes itself on close: a stale entry turns null instead of
// dangling.
QPointer<TranslatePopover> s_current;

// The text cut to at most `lines` lines of `width` in `font`, ending in "…" when cut.
QString firstLines(const QString &text, const QFont &font, int width, int lines) {
    // QTextLayout lays out a single paragraph, so line breaks become spaces. The swap is one
    // character for one, and blank lines in the selection no longer use up the few lines
    // available.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    layout.beginLayout();
    // Start of the last line that may be shown. It is set when the count reaches `lines`, and is
    // read only when there are more lines than that.
    int lastStart = -1;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++count == lines)
            lastStart = line.textStart();
    }
    layout.endLayout();
    if (count <= lines)
        return flat;
    // With `lines` = 3 and text that wraps to 5 lines, lines one and two are kept whole, and
    // everything from the start of line three is elided into a single width.
    return flat.left(lastStart) + QFontMetrics(font).elidedText(flat.mid(lastStart), Qt::ElideRight, width);
}

QString textIn(const QTextDocument *document, int start, int end) {
    // QTextCursor takes a non-const document, hence the cast; the cursor here only selects and
    // reads.
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // toPlainText() on the fragment gives '\n' between paragraphs, where selectedText() would give
    // U+2029. The captured selection and the later comparison both come through here, so they are
    // in the same form.
    return cursor.selection().toPlainText();
}

QLabel *wrappingLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a message containing tags could be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

// Builds all the pages up front, so that later changes only switch between them, and ends with
// refresh(), which fills in the texts that depend on state.
TranslatePopoverView::TranslatePopoverView(QString text, QString language,
                                           std::function<void(const QString &)> replace,
                                           std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_language(std::move(language)), m_replace(std::move(replace)),
      m_close(std::move(close)) {
    setFixedWidth(popoverWidth);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(padding, padding, padding, padding);
    const int inner = popoverWidth - 2 * padding;

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(tr("Translate"), this);
    title->setFont(Fonts::system(13, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch();
    m_picker = new QComboBox(this);
    m_picker->addItems(TextActions::languages());
    // A stored language that is not in the list is added; otherwise the picker would stay on
    // another entry while m_language says something else.
    if (m_picker->findText(m_language) < 0)
        m_picker->addItem(m_language);
    m_picker->setCurrentText(m_language);
    m_picker->setFixedWidth(170);
    m_picker->setAccessibleName(tr("Target language"));
    // Connected after the picker is filled and set, because those calls emit currentTextChanged
    // too and would reach setLanguage() before the pages exist.
    connect(m_picker, &QComboBox::currentTextChanged, this, &TranslatePopoverView::setLanguage);
    header->addWidget(m_picker);
    column->addLayout(header);

    const QFont caption = Fonts::system(10);
    // Cut to three lines of 340 - 2 * 14 = 312 pixels. The accessible name below still carries the
    // whole text.
    auto *selected = new QLabel(firstLines(m_text, caption, inner, selectedLines), this);
    selected->setTextFormat(Qt::PlainText);
    selected->setWordWrap(true);
    selected->setFont(caption);
    QPalette secondary = selected->palette();
    secondary.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    selected->setPalette(secondary);
    selected->setAccessibleName(tr("Selected text: ") + m_text);
    selected->setObjectName(QStringLiteral("selectedText"));
    column->addWidget(selected);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    m_content = new QStackedWidget(this);
    m_content->setMinimumHeight(44);
    const QFont callout = Fonts::system(12);

    auto *consentPage = new QWidget(m_content);
    auto *consentColumn = new QVBoxLayout(consentPage);
    consentColumn->setContentsMargins(0, 0, 0, 0);
    consentColumn->setSpacing(8);
    m_consentText = wrappingLabel({}, callout, consentPage);
    consentColumn->addWidget(m_consentText);
    auto *agree = new QPushButton(tr("Translate"), consentPage);
    agree->setObjectName(QStringLiteral("consentButton"));
    agree->setDefault(true);
    connect(agree, &QPushButton::clicked, this, &TranslatePopoverView::giveConsent);
    consentColumn->addWidget(agree, 0, Qt::AlignLeft);
    consentColumn->addStretch();
    m_content->insertWidget(ConsentPage, consentPage);

    auto *workingPage = new QWidget(m_content);
    auto *workingRow = new QHBoxLayout(workingPage);
    workingRow->setContentsMargins(0, 0, 0, 0);
    workingRow->setSpacing(8);
    auto *spinner = new QProgressBar(workingPage);
    // An empty range puts the progress bar in its busy state, as the length of a run is not known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(32, 10);
    workingRow->addWidget(spinner, 0, Qt::AlignTop);
    auto *translating = new QLabel(tr("Translating…"), workingPage);
    translating->setPalette(secondary);
    workingRow->addWidget(translating, 0, Qt::AlignTop);
    workingRow->addStretch();
    workingPage->setAccessibleName(tr("Translating…"));
    m_content->insertWidget(WorkingPage, workingPage);

    auto *errorPage = new QWidget(m_content);
    auto *errorColumn = new QVBoxLayout(errorPage);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(6);
    auto *errorRow = new QHBoxLayout;
    const QColor orange = NamedColors::color(NamedColor::Orange, palette());
    auto *warning = new QLabel(errorPage);
    warning->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), 14, orange, devicePixelRatioF()));
    errorRow->addWidget(warning, 0, Qt::AlignTop);
    m_errorText = wrappingLabel({}, callout, errorPage);
    QPalette orangeText = m_errorText->palette();
    orangeText.setColor(QPalette::WindowText, orange);
    m_errorText->setPalette(orangeText);
    errorRow->addWidget(m_errorText, 1);
    errorColumn->addLayout(errorRow);
    auto *again = new QPushButton(tr("Try again"), errorPage);
    again->setObjectName(QStringLiteral("tryAgainButton"));
    connect(again, &QPushButton::clicked, this, &TranslatePopoverView::run);
    errorColumn->addWidget(again, 0, Qt::AlignLeft);
    errorColumn->addStretch();
    m_content->insertWidget(ErrorPage, errorPage);

    m_resultText = new QTextBrowser(m_content);
    m_resultText->setFrameShape(QFrame::NoFrame);
    m_resultText->setFont(Fonts::system(13));
    // A click on a link must not make the browser navigate away from the translation.
    m_resultText->setOpenLinks(false);
    m_resultText->setMaximumHeight(resultMaxHeight);
    m_resultText->setObjectName(QStringLiteral("result"));
    m_content->insertWidget(ResultPage, m_resultText);
    column->addWidget(m_content);

    m_buttons = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch();
    m_copy = new QPushButton(m_buttons);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    connect(m_copy, &QPushButton::clicked, this, &TranslatePopoverView::copy);
    buttonRow->addWidget(m_copy);
    // The button is created only when there is a callback. Otherwise m_replaceButton stays null,
    // which is why refresh() tests it.
    if (m_replace) {
        m_replaceButton = new QPushButton(tr("Replace selection"), m_buttons);
        m_replaceButton->setObjectName(QStringLiteral("replaceButton"));
        m_replaceButton->setToolTip(tr("Puts the translation in place of the selected text"));
        m_replaceButton->setDefault(true);
        connect(m_replaceButton, &QPushButton::clicked, this, &TranslatePopoverView::replace);
        buttonRow->addWidget(m_replaceButton);
    }
    column->addWidget(m_buttons);
    // The copy button has no label or icon until this call, and the starting page is chosen here
    // as well.
    refresh();
}

// Read from the settings at each call rather than kept in a member, so refresh() sees the
// agreement as soon as giveConsent() has stored it.
bool TranslatePopoverView::consent() { return AppSettings::translateConsent(); }

QString TranslatePopoverView::providerName() {
    const TextActions &actions = TextActions::shared();
    // Both the model and the name function must be present before the call, and an empty name
    // falls through to the general wording, so the consent sentence has no gap.
    if (actions.model() && actions.access().providerName)
        if (const QString name = actions.access().providerName(); !name.isEmpty())
            return name;
    return tr("your AI service");
}

void TranslatePopoverView::setLanguage(const QString &language) {
    if (language == m_language)
        return;
    // Set before the picker is touched: setCurrentText() emits currentTextChanged, which enters
    // this method again, and the comparison at the top then ends that second call.
    m_language = language;
    if (m_picker->currentText() != language)
        m_picker->setCurrentText(language);
    // The choice is stored even before consent, but no run starts then; giveConsent() later runs
    // with this m_language.
    AppSettings::setTranslateLanguage(language);
    if (consent())
        run();
}

void TranslatePopoverView::run() {
    const TextActions &actions = TextActions::shared();
    // No request can start without a model and a translation function, so this leaves a message
    // and returns before the generation is advanced.
    if (!actions.model() || !actions.access().translation) {
        m_error = tr("Doduvadiv isn't ready yet.");
        refresh();
        return;
    }
    // m_result keeps the previous translation during a run. It is m_working that disables the
    // buttons and makes copy() and replace() do nothing meanwhile.
    m_working = true;
    m_error.reset();
    m_copied = false;
    const QString language = m_language;
    // Suppose run 1 is pending when the language changes and run 2 starts. Answer 1 finds 1 != 2
    // and returns, leaving m_working true, so the working page stays until answer 2 arrives.
    const quint64 generation = ++m_generation;
    refresh();
    // Runs are not cancelled: only the newest one applies, whether it succeeds or fails.
    QCoro::connect(TextActions::settledTranslation(m_text, language), this, [this, generation](TextActions::TranslationOutcome outcome) {
        if (generation != m_generation)
            return;
        if (outcome.translation) {
            m_result = *outcome.translation;
        } else {
            // The old translation is dropped on failure, so that copy or replace cannot use text
            // belonging to an earlier language.
            m_error = outcome.error;
            m_result.clear();
        }
        m_working = false;
        refresh();
    });
}

void TranslatePopoverView::giveConsent() {
    // Stored before run(), because refresh() tests consent first and would otherwise keep showing
    // the consent page.
    AppSettings::setTranslateConsent(true);
    run();
}

void TranslatePopoverView::copy() {
    if (m_result.isEmpty() || m_working)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // m_copied tells whether the clipboard really holds the text, so it is read back after
    // writing. Clearing first keeps an equal text from an earlier copy from passing the
    // comparison.
    m_copied = false;
    if (clipboard) {
        clipboard->clear();
        clipboard->setText(m_result);
        m_copied = clipboard->text() == m_result;
    }
    refresh();
}

void TranslatePopoverView::replace() {
    // The Enter key reaches this method without going through the button, so the button's enabled
    // state is checked again here.
    if (m_replace && !m_result.isEmpty() && !m_working)
        m_replace(m_result);
}

void TranslatePopoverView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events can come more than once, and only the first may start a run. Without consent
    // nothing is sent here; giveConsent() starts the run later.
    if (!m_shown) {
        m_shown = true;
        if (consent())
            run();
    }
}

// Brings the widgets in line with the members. The order of the tests is the priority: missing
// consent hides everything else, a run in progress hides an older error, and an error hides the
// result.
void TranslatePopoverView::refresh() {
    const bool agreed = consent();
    if (!agreed) {
        m_consentText->setText(tr("Translation sends the selected text to ") + providerName() +
                               tr(", the AI you connected in Settings. Nothing else is sent."));
        m_content->setCurrentIndex(ConsentPage);
    } else if (m_working) {
        m_content->setCurrentIndex(WorkingPage);
    } else if (m_error) {
        m_errorText->setText(*m_error);
        m_content->setCurrentIndex(ErrorPage);
    } else {
        // Setting the text again would reset the scroll position and the reader's selection, so it
        // happens only on a change.
        if (m_resultText->toPlainText() != m_result)
            m_resultText->setPlainText(m_result);
        // The document's height depends on its width, so the width is fixed before measuring.
        m_resultText->document()->setTextWidth(popoverWidth - 2 * padding);
        // The extra 2 pixels leave slack against a needless scroll bar. A document 150 high gives
        // 152 with no frame; one of 400 is held to 220 and scrolls, and one of 20 is raised to 44.
        const int height = int(m_resultText->document()->size().height()) + 2 * m_resultText->frameWidth() + 2;
        m_resultText->setFixedHeight(std::clamp(height, 44, resultMaxHeight));
        m_content->setCurrentIndex(ResultPage);
    }
    // A stacked widget asks for the size of its largest page, so the stack is fixed to the current
    // page instead. Pages with wrapping labels are measured at the inner width, and the result
    // browser already has its height from above.
    QWidget *page = m_content->currentWidget();
    const int pageHeight = page == m_resultText ? m_resultText->height()
                           : page->hasHeightForWidth() ? page->heightForWidth(popoverWidth - 2 * padding)
                                                       : page->sizeHint().height();
    m_content->setFixedHeight(std::clamp(pageHeight, 44, resultMaxHeight));
    // Before consent there is nothing to copy or replace, so the whole row is hidden.
    m_buttons->setVisible(agreed);
    const QColor tint = palette().color(QPalette::ButtonText);
    m_copy->setText(m_copied ? tr("Copied") : tr("Copy translation"));
    m_copy->setIcon(Symbols::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), tint));
    const bool ready = !m_result.isEmpty() && !m_working;
    m_copy->setEnabled(ready);
    if (m_replaceButton)
        m_replaceButton->setEnabled(ready);
}

TranslatePopover *TranslatePopover::current() { return s_current.data(); }

void TranslatePopover::show(MenuTextView *view, int start, int end, const QString &language) {
    if (!view || end - start < 1 || !view->document())
        return;
    // Closing the old popover runs its hideEvent(), which clears s_current and returns focus to
    // its text view. That must be over before the new one is recorded and shown.
    if (TranslatePopover *open = current())
        open->close();
    auto *popover = new TranslatePopover(view, start, end, language);
    s_current = popover;
    // The placement below uses the popover's width and height, so the size has to be settled
    // first.
    popover->adjustSize();

    // Below the selection, or above it when the screen ends first.
    QPoint at = view->viewport()->mapToGlobal(popover->m_anchor.bottomLeft());
    if (const QScreen *screen = view->screen()) {
        // For a screen whose bottom is 1079, a selection ending at y = 1000 and a popover 200 high
        // give 1200, so it moves above: with the selection's top at 980 it lands at 780.
        const QRect room = screen->availableGeometry();
        if (at.y() + popover->height() > room.bottom())
            at.setY(view->viewport()->mapToGlobal(popover->m_anchor.topLeft()).y() - popover->height());
        // The inner max keeps the upper bound from falling below the lower one when the popover is
        // wider than the screen; std::clamp is undefined in that case.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popover->width())));
        at.setY(std::max(at.y(), room.top()));
    }
    popover->move(at);
    // Qualified because the static show() of this class hides the inherited one.
    popover->QWidget::show();
}

// Captures the range and its text as they are now; m_selected is what replaceIfUnchanged() later
// compares against. Qt::Popup makes the window close on a click outside it.
TranslatePopover::TranslatePopover(MenuTextView *view, int start, int end, const QString &language)
    : QFrame(view, Qt::Popup), m_view(view), m_start(start), m_end(end),
      m_selected(textIn(view->document(), start, end)) {
    // close() therefore also ends the object's life, so holders of a pointer need a QPointer such
    // as s_current.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);

    QTextCursor first(view->document());
    first.setPosition(start);
    QTextCursor last(view->document());
    last.setPosition(end);
    // Spans from the caret at the start to the caret at the end, in viewport coordinates, which
    // show() maps to the screen.
    const QRect glyphs = view->cursorRect(first).united(view->cursorRect(last));
    const QRect visible = view->viewport()->rect();
    // A selection scrolled out of sight falls back to the whole viewport, so the popover still
    // opens beside the text view.
    m_anchor = glyphs.intersects(visible) ? glyphs.intersected(visible) : visible;

    // Stays empty for a read-only view, and the content view then offers no Replace button and
    // canReplace() is false.
    std::function<void(const QString &)> replace;
    if (!view->isReadOnly())
        replace = [this](const QString &translation) { replaceSelection(translation); };
    m_content = new TranslatePopoverView(m_selected, language, std::move(replace), [this] { close(); }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Follows the content as it changes between consent, working, error and result.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_content);
}

// The checks run left to right, so textIn() is reached only with a valid range. characterCount()
// includes the final paragraph separator: "hello" counts 6, and the largest allowed end is 5.
bool TranslatePopover::replaceIfUnchanged(MenuTextView *view, int start, int end, const QString &expected,
                                          const QString &replacement) {
    // The text may have changed since the popover opened: then nothing is overwritten.
    if (!view || view->isReadOnly() || start < 0 || end < start || view->document()->characterCount() - 1 < end ||
        textIn(view->document(), start, end) != expected)
        return false;
    QTextCursor cursor(view->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // Inserting over a selection removes the selected text first.
    cursor.insertText(replacement);
    // After the insertion the cursor stands behind the new text with nothing selected, so the
    // range is rebuilt. Replacing 5 units at 10 with 8 selects 10 to 18.
    cursor.setPosition(start);
    cursor.setPosition(start + int(replacement.size()), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    return true;
}

void TranslatePopover::replaceSelection(const QString &translation) {
    // The view may be gone by now; the QPointer then yields null and the call refuses. The popover
    // closes whether or not the text was replaced.
    replaceIfUnchanged(m_view.data(), m_start, m_end, m_selected, translation);
    close();
}

void TranslatePopover::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter does what the visible page is waiting for: agreeing first, replacing afterwards.
        // For read-only text it is swallowed without effect once consent is given.
        if (!TranslatePopoverView::consent())
            m_content->giveConsent();
        else if (m_content->canReplace())
            m_content->replace();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void TranslatePopover::hideEvent(QHideEvent *event) {
    QFrame::hideEvent(event);
    // Clears the entry only if it is still this popover, so a newer one is not forgotten.
    if (s_current == this)
        s_current = nullptr;
    // Focus goes back only to a text view that still exists and is visible.
    if (MenuTextView *view = m_view.data(); view && view->window() && view->isVisible()) {
        view->window()->activateWindow();
        view->setFocus(Qt::PopupFocusReason);
    }
}

} // namespace doduvadiv::app
