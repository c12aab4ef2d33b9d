/*
 * Asks the user for a topic and starts the writing of a document or presentation from it. Edits to
 * the request field and the model's generatingChanged signal both lead to updateState(), which
 * sets the busy line, the Create button and the failure text from the current state. create()
 * hands the request to the model and returns at once; the result arrives later in a callback that
 * must work with or without the sheet. Success closes the sheet, while failure leaves it open with
 * the request still in the field.
 */
#include "screens/artifacts/NewDocumentSheet.h"

#include "model/AppModel.h"
#include "model/workspace/ArchiveRules.h"
#include "widgets/BusyIndicator.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
constexpr int sheetWidth = 480;
constexpr int fewestLines = 3;
constexpr int mostLines = 6;

// Sets both roles because labels draw their text with WindowText and push buttons with ButtonText.
void tint(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}
} // namespace

NewDocumentSheet::NewDocumentSheet(AppModel &model, ArchiveItem::Kind kind, std::optional<QString> space, Done onDone,
                                   QWidget *parent)
    : QDialog(parent), m_model(&model), m_kind(kind), m_space(std::move(space)), m_onDone(std::move(onDone)) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    // Every kind other than Presentation gets the document title.
    const bool deck = kind == ArchiveItem::Kind::Presentation;
    setWindowTitle(deck ? QStringLiteral("New presentation") : QStringLiteral("New document"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // Keeps the dialog at the layout's size hint, so it follows when the field grows or the busy
    // and failure lines appear. Without it the height would not shrink back by itself.
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_heading = new QLabel(windowTitle(), this);
    m_heading->setFont(Fonts::system(15, QFont::DemiBold));
    column->addWidget(m_heading);

    m_request = new QPlainTextEdit(this);
    m_request->setPlaceholderText(QStringLiteral("What should it cover?"));
    m_request->setTabChangesFocus(true);
    // The 40 is the left and right margin of 20 each, which leaves 440 of the 480 for the field.
    m_request->setFixedWidth(sheetWidth - 40);
    column->addWidget(m_request);

    auto *examples = new QVBoxLayout;
    examples->setSpacing(4);
    for (const QString &text : ArchiveRules::examples(kind)) {
        auto *b = new QPushButton(text, this);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(TextStyles::caption());
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
        tint(b, NamedColors::color(NamedColor::Accent, palette()));
        // Replaces whatever was typed. setPlainText() emits textChanged, so the Create button and
        // the field's height follow without further calls.
        connect(b, &QPushButton::clicked, this, [this, text] { m_request->setPlainText(text); });
        examples->addWidget(b, 0, Qt::AlignLeft);
        m_examples << b;
    }
    column->addLayout(examples);

    m_explanation = new QLabel(ArchiveRules::explanation(m_space.has_value()), this);
    m_explanation->setFont(TextStyles::caption());
    m_explanation->setWordWrap(true);
    m_explanation->setFixedWidth(sheetWidth - 40);
    tint(m_explanation, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    column->addWidget(m_explanation);

    m_failure = new QLabel(QStringLiteral("That didn't work. Check your AI connection and try again."), this);
    m_failure->setFont(TextStyles::caption());
    tint(m_failure, NamedColors::color(NamedColor::Red, palette()));
    m_failure->hide();
    column->addWidget(m_failure);

    auto *row = new QHBoxLayout;
    m_busy = new QWidget(this);
    auto *busy = new QHBoxLayout(m_busy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(6);
    busy->addWidget(new BusyIndicator(12, m_busy));
    auto *writing = new QLabel(QStringLiteral("Writing\u2026"), m_busy);
    tint(writing, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    busy->addWidget(writing);
    row->addWidget(m_busy);
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_create);
    column->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewDocumentSheet::create);
    connect(m_request, &QPlainTextEdit::textChanged, this, [this] {
        updateState();
        growField();
    });
    // The generating state belongs to the model, not to this sheet, so writing started elsewhere
    // also shows as busy here and blocks Create.
    connect(model.workspaceItems(), &WorkspaceItems::generatingChanged, this, &NewDocumentSheet::updateState);
    growField();
    updateState();
    m_request->setFocus();
}

QString NewDocumentSheet::heading() const { return m_heading->text(); }
QString NewDocumentSheet::explanation() const { return m_explanation->text(); }
// isHidden() tells whether the line itself was hidden, so the answer is right even before the
// sheet is on screen, when isVisible() would be false.
bool NewDocumentSheet::busy() const { return !m_busy->isHidden(); }

void NewDocumentSheet::updateState() {
    const bool generating = m_model && m_model->workspaceItems()->generating();
    m_busy->setVisible(generating);
    m_create->setEnabled(!generating && ArchiveRules::canCreate(m_request->toPlainText()));
    m_failure->setVisible(m_failed);
}

// The document layout of a QPlainTextEdit gives its height in lines, not pixels, so the value can
// be clamped as a line count: 1 line gives 3, 5 stay 5, and 9 give 6.
void NewDocumentSheet::growField() {
    // Three lines at least, six at most; more scrolls.
    const int lines = std::clamp(int(m_request->document()->size().height()), fewestLines, mostLines);
    const QFontMetrics fm(m_request->font());
    // The frame and the document margin count twice, for top and bottom; without them the last
    // line would be cut off.
    const int frame = m_request->frameWidth() * 2 + int(m_request->document()->documentMargin() * 2);
    m_request->setFixedHeight(lines * fm.lineSpacing() + frame);
}

// Callers can reach this without the button, so the button's enabled state serves as the test for
// a usable request and for no writing in progress.
void NewDocumentSheet::create() {
    if (!m_model || !m_create->isEnabled())
        return;
    // The callback may run after the sheet is deleted, so it holds a guarded pointer to the sheet
    // and its own copy of the done function, not `this`.
    QPointer<NewDocumentSheet> self(this);
    Done done = m_onDone;
    // The writing belongs to the model: it goes on when the sheet closes.
    QCoro::connect(m_model->workspaceItems()->generateDocument(m_request->toPlainText(), m_kind, m_space),
                   m_model.data(), [self, done](std::optional<ArchiveItem> item) {
                       // The artifact is delivered before the sheet is looked at, so a closed
                       // sheet does not lose it. An empty std::function would throw when called,
                       // hence the test.
                       if (item && done)
                           done(*item);
                       if (!self)
                           return;
                       if (item) {
                           self->accept();
                       } else {
                           self->m_failed = true;
                           self->updateState();
                       }
                   });
    // Shows the busy state right away if the model is already generating when the call returns.
    updateState();
}

} // namespace doduvadiv::app
