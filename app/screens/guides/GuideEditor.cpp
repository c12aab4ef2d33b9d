#include "screens/guides/GuideEditor.h"

#include "screens/guides/GuideParts.h"

#include "model/AppModel.h"
#include "model/team/TeamGuides.h"
#include "richtext/MarkdownView.h"
#include "widgets/Fonts.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The preview waits at most this long behind the text (a very long guide).
constexpr int longestPreviewDelay = 250;
} // namespace

GuideEditor::GuideEditor(AppModel &model, std::optional<QString> id, const QString &title, const QString &text,
                         const QString &saveLabel, std::function<void()> onSaved, std::function<void()> onCancel,
                         QWidget *parent)
    : QWidget(parent), m_model(&model), m_id(std::move(id)), m_saveLabel(saveLabel), m_onSaved(std::move(onSaved)),
      m_onCancel(std::move(onCancel)), m_title(new QLineEdit(title, this)), m_text(new QPlainTextEdit(this)),
      m_previewPane(new QScrollArea(this)), m_preview(new MarkdownView), m_problemRow(new TeamProblemRow(QString(), this)),
      m_previewToggle(new QCheckBox(tr("Preview"), this)), m_cancel(new QPushButton(tr("Cancel"), this)),
      m_save(new QPushButton(saveLabel, this)) {
    setObjectName(QStringLiteral("guideEditor"));
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(20, 20, 20, 20);
    c->setSpacing(10);

    m_title->setPlaceholderText(tr("Title"));
    m_title->setFont(TextStyles::title3());
    c->addWidget(m_title);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::callout().pointSizeF());
    m_text->setFont(mono);
    m_text->setPlainText(text);
    m_text->setTabChangesFocus(false);
    m_text->setObjectName(QStringLiteral("guideText"));
    row->addWidget(m_text, 1);
    m_preview->setSoftBreaks(false);
    m_preview->setBuildsNearView(true);
    m_preview->setMarkdown(text);
    m_previewPane->setWidget(m_preview);
    m_previewPane->setWidgetResizable(true);
    m_previewPane->setObjectName(QStringLiteral("guidePreview"));
    row->addWidget(m_previewPane, 1);
    c->addLayout(row, 1);
    c->addWidget(m_problemRow);

    auto *buttons = new QHBoxLayout;
    m_previewToggle->setChecked(true);
    m_previewToggle->setFont(TextStyles::caption());
    buttons->addWidget(m_previewToggle);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    c->addLayout(buttons);
    // Return belongs to the text and the title; Escape reaches the sheet, whose cancel is ours.
    for (QPushButton *b : {m_cancel, m_save}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    m_previewTimer.setSingleShot(true);
    connect(&m_previewTimer, &QTimer::timeout, this, &GuideEditor::renderPreview);
    connect(m_text, &QPlainTextEdit::textChanged, this, &GuideEditor::textEdited);
    connect(m_title, &QLineEdit::textChanged, this, &GuideEditor::refresh);
    connect(m_previewToggle, &QCheckBox::toggled, this, [this](bool on) {
        m_previewPane->setVisible(on);
        if (on && m_preview->markdown() != m_text->toPlainText())
            renderPreview();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    connect(m_save, &QPushButton::clicked, this, &GuideEditor::save);
    refresh();
}

QString GuideEditor::title() const { return m_title->text(); }
QString GuideEditor::text() const { return m_text->toPlainText(); }

bool GuideEditor::canSave() const {
    return !m_saving && !GuideParts::trimSpacesAndTabs(title()).isEmpty() && !text().trimmed().isEmpty();
}

void GuideEditor::refresh() {
    m_save->setText(m_saving ? tr("Saving…") : m_saveLabel);
    m_save->setEnabled(canSave());
    m_problemRow->setProblem(m_problem.value_or(QString()));
    m_problemRow->setVisible(m_problem.has_value());
}

// Keystrokes that come faster than the preview renders share one render:
// the first edit arms the timer, later ones find it armed, and the render
// reads the text as it is then, so the last edit is always in it.
void GuideEditor::textEdited() {
    refresh();
    if (!m_previewToggle->isChecked() || m_previewTimer.isActive())
        return;
    m_previewTimer.start();
}

void GuideEditor::renderPreview() {
    m_previewTimer.stop();
    QElapsedTimer took;
    took.start();
    m_preview->setMarkdown(m_text->toPlainText());
    ++m_renders;
    // The next edit waits about as long as this render took, so typing in a
    // long guide keeps up and the preview follows a little behind.
    m_previewTimer.setInterval(int(qMin<qint64>(took.elapsed(), longestPreviewDelay)));
    Q_EMIT previewRendered();
}

void GuideEditor::save() {
    if (!canSave() || !m_model)
        return;
    m_saving = true;
    m_problem.reset();
    refresh();
    QPointer<GuideEditor> self(this);
    // The save belongs to the model: closing the host does not stop it.
    QCoro::connect(m_model->guides()->saveGuide(m_id, GuideParts::trimSpacesAndTabs(title()), text()),
                   m_model->guides(), [self](TeamGuides::Result<TeamTools::Guide> result) {
                       if (!self)
                           return;
                       self->m_saving = false;
                       if (const auto *error = std::get_if<TeamGuides::GuideError>(&result)) {
                           self->m_problem = error->message;
                           self->refresh();
                           return;
                       }
                       self->refresh();
                       if (self->m_onSaved)
                           self->m_onSaved();
                   });
}

} // namespace doduvadiv::app
