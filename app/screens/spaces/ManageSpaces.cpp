#include "screens/spaces/ManageSpaces.h"

#include "model/kit/Counted.h"
#include "widgets/SetupParts.h"
#include "screens/spaces/SpaceEditor.h"

#include "model/AppModel.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/SpaceTag.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// One space: its tag, its meeting count, "Edit" and delete.
class SpaceRow : public QWidget {
public:
    SpaceRow(ManageSpaces *sheet, AppModel *model, QWidget *parent) : QWidget(parent), m_sheet(sheet), m_model(model) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(8);
        m_tag = new SpaceTag(Space{}, this);
        row->addWidget(m_tag);
        m_count = new ToneLabel(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, this);
        m_count->setWordWrap(false);
        row->addWidget(m_count);
        row->addStretch(1);
        m_edit = new QPushButton(tr("Edit"), this);
        m_edit->setAutoDefault(false);
        m_edit->setFont(TextStyles::caption());
        connect(m_edit, &QPushButton::clicked, this, [this] { m_sheet->edit(m_tag->space()); });
        row->addWidget(m_edit);
        m_delete = new QToolButton(this);
        m_delete->setAutoRaise(true);
        m_delete->setIcon(Symbols::icon(QStringLiteral("trash"), NamedColors::color(NamedColor::Red, palette())));
        m_delete->setToolTip(tr("Delete the space (its meetings and tasks stay, unfiled)"));
        m_delete->setAccessibleName(tr("Delete"));
        connect(m_delete, &QToolButton::clicked, this, [this] {
            if (m_model)
                m_model->workspaceItems()->deleteSpace(m_tag->space().id);
        });
        row->addWidget(m_delete);
    }
    void show(const Space &space) {
        m_tag->setSpace(space);
        m_count->setText(m_sheet->countText(space.id));
    }

private:
    ManageSpaces *m_sheet;
    QPointer<AppModel> m_model;
    SpaceTag *m_tag;
    QLabel *m_count;
    QPushButton *m_edit;
    QToolButton *m_delete;
};

} // namespace

ManageSpaces::ManageSpaces(AppModel &model, QWidget *parent)
    : QDialog(parent), m_model(&model),
      m_rows(new KeyedRows<Space>([](const Space &s) { return s.id; }, [](const Space &s) { return s.name; }, this)) {
    setFixedWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *title = new QLabel(tr("Spaces"), this);
    title->setFont(TextStyles::title3(QFont::DemiBold));
    column->addWidget(title);

    AppModel *m = &model;
    LazyRows::Delegate delegate;
    delegate.create = [this, m](int, QWidget *parent) -> QWidget * { return new SpaceRow(this, m, parent); };
    delegate.bind = [this](QWidget *w, const QModelIndex &index) {
        static_cast<SpaceRow *>(w)->show(m_rows->rows()[size_t(index.row())]);
    };
    m_list = new LazyRows(delegate, this);
    m_list->setIdRole(KeyedRows<Space>::RecordRole);
    m_list->setRowSpacing(2);
    m_list->setMinimumHeight(200);
    m_list->setModel(m_rows);
    column->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_done = new QPushButton(tr("Done"), this);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_done);
    column->addLayout(buttons);

    connect(model.data(), &WorkspaceData::spacesChanged, this, &ManageSpaces::reload);
    // Counts follow meetings filed or unfiled elsewhere.
    connect(model.meetings(), &MeetingList::meetingsChanged, m_list, &LazyRows::refresh);
    reload();
}

QString ManageSpaces::countText(const QString &spaceID) const {
    qint64 count = 0;
    if (m_model)
        for (const MeetingRecord &meeting : m_model->workspaceItems()->visibleMeetings()->meetings)
            count += meeting.spaceID == spaceID;
    return counted(count, u"meeting", u"meetings");
}

void ManageSpaces::edit(const Space &space) {
    if (!m_model)
        return;
    delete m_editor;
    m_editor = new SpaceEditor(*m_model, space, nullptr, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

void ManageSpaces::reload() {
    if (!m_model)
        return;
    m_rows->update(m_model->data()->spaces());
    m_list->refresh();
}

SpaceEditor *ManageSpaces::editor() const { return m_editor; }

} // namespace doduvadiv::app
