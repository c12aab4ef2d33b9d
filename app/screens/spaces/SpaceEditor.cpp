#include "screens/spaces/SpaceEditor.h"

#include "widgets/SetupParts.h"

#include "model/AppModel.h"
#include "model/meetings/WorkspaceData.h"
#include "model/tasks/TaskRules.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/NamedColors.h"
#include "widgets/SpaceTag.h"
#include "widgets/TextStyles.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// One colour of the palette: a 20-point circle, ringed while chosen.
class Swatch : public QAbstractButton {
public:
    Swatch(QString color, QWidget *parent) : QAbstractButton(parent), m_color(std::move(color)) {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_color);
        setToolTip(m_color);
    }
    void setChosen(bool chosen) {
        m_chosen = chosen;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(SpaceTag::tintColor(m_color, palette()));
        p.drawEllipse(QRectF(3, 3, 20, 20));
        if (m_chosen) {
            QColor ring = NamedColors::color(NamedColor::Label, palette());
            ring.setAlphaF(0.8f);
            p.setPen(QPen(ring, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1, 1, 24, 24));
        }
    }

private:
    QString m_color;
    bool m_chosen = false;
};

} // namespace

SpaceEditor::SpaceEditor(AppModel &model, const Space &space, OnSave onSave, QWidget *parent)
    : QDialog(parent), m_model(&model), m_space(space), m_onSave(std::move(onSave)) {
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    m_title = new QLabel(this);
    m_title->setFont(TextStyles::title3(QFont::DemiBold));
    column->addWidget(m_title);

    m_name = new QLineEdit(m_space.name, this);
    m_name->setPlaceholderText(tr("Name, e.g. Payments team or Client: Vantrelle"));
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_space.name = text;
        refresh();
    });
    column->addWidget(m_name);

    auto *about = new QVBoxLayout;
    about->setSpacing(4);
    m_about = new QPlainTextEdit(m_space.about, this);
    m_about->setPlaceholderText(tr("What belongs here (helps file meetings automatically)"));
    m_about->setTabChangesFocus(true);
    const int line = m_about->fontMetrics().lineSpacing();
    m_about->setMinimumHeight(2 * line + 12);
    m_about->setMaximumHeight(4 * line + 12);
    connect(m_about, &QPlainTextEdit::textChanged, this, [this] { m_space.about = m_about->toPlainText(); });
    about->addWidget(m_about);
    auto *note = new ToneLabel(tr("After each meeting, the AI files it into the space that fits best. You can always "
                                  "move it."),
                               TextStyles::caption(), NamedColor::SecondaryLabel, this);
    about->addWidget(note);
    column->addLayout(about);

    auto *colors = new QHBoxLayout;
    colors->setSpacing(8 - 6); // the rings reach 3 points beyond each swatch
    for (const QString &name : Space::colors()) {
        auto *swatch = new Swatch(name, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, name] { chooseColor(name); });
        m_swatches.append(swatch);
        colors->addWidget(swatch);
    }
    colors->addStretch(1);
    column->addLayout(colors);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_confirm = new QPushButton(this);
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &SpaceEditor::confirm);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(model.data(), &WorkspaceData::spacesChanged, this, &SpaceEditor::refresh);
    refresh();
    m_name->setFocus();
}

bool SpaceEditor::isNew() const {
    if (!m_model)
        return true;
    const std::vector<Space> &spaces = m_model->data()->spaces();
    return std::none_of(spaces.begin(), spaces.end(), [this](const Space &s) { return s.id == m_space.id; });
}

void SpaceEditor::chooseColor(const QString &color) {
    m_space.color = color;
    refresh();
}

void SpaceEditor::refresh() {
    const bool fresh = isNew();
    m_title->setText(fresh ? tr("New space") : tr("Edit space"));
    m_confirm->setText(fresh ? tr("Create") : tr("Save"));
    m_confirm->setEnabled(!TaskRules::trimBlanks(m_space.name).isEmpty());
    for (qsizetype i = 0; i < m_swatches.size(); ++i)
        static_cast<Swatch *>(m_swatches[i])->setChosen(Space::colors().value(i) == m_space.color);
}

void SpaceEditor::confirm() {
    if (!m_model || !m_confirm->isEnabled())
        return;
    if (isNew()) {
        Space made = Space::makeNew();
        made.name = TaskRules::trimBlanks(m_space.name);
        made.about = m_space.about;
        made.color = m_space.color;
        m_model->workspaceItems()->addSpace(made);
        if (m_onSave)
            m_onSave(made);
    } else {
        m_model->workspaceItems()->updateSpace(m_space);
        if (m_onSave)
            m_onSave(m_space);
    }
    accept();
}

} // namespace doduvadiv::app
