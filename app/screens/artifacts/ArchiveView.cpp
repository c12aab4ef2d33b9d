/*
 * Shows the archive as a filtered list beside a pane for the selected artifact. Rows flow from the
 * workspace data through a list model and a filter for space and search into recycled row widgets.
 * The selection is kept as an artifact id, not a row number, so it survives filtering and
 * reordering. Clicks, arrow keys, new documents and focus requests all end in setSelection(),
 * which repaints the affected rows and calls updateDetail() to choose between the artifact, the
 * writing notice and the placeholder. Model and workspace signals lead back to the same update
 * methods.
 */
#include "screens/artifacts/ArchiveView.h"

#include "model/AppModel.h"
#include "model/workspace/ArchiveListModel.h"
#include "model/workspace/ArchiveRules.h"
#include "screens/artifacts/ArchiveDetail.h"
#include "screens/artifacts/ArtifactRow.h"
#include "screens/artifacts/NewDocumentSheet.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/OverlayScrollers.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/MenuButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A plain area painted in one of the home colours, resolved at paint.
class Fill : public QWidget {
public:
    Fill(HomeColor role, QWidget *parent) : QWidget(parent), m_role(role) {}

protected:
    // The colour is looked up from the current palette on each paint, so a theme change needs no
    // stored colour to be replaced.
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), HomeColors::color(m_role, palette()));
    }

private:
    HomeColor m_role;
};

QLabel *tinted(const QString &text, const QFont &font, NamedColor ink, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // Plain text keeps QLabel from guessing at markup, so characters such as "<" appear as typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, NamedColors::color(ink, parent->palette()));
    l->setPalette(p);
    return l;
}

// A centred icon, title and optional description.
QWidget *placeholder(const QString &symbol, const QString &title, const QString &description, QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    column->addStretch(1);
    auto *icon = new QLabel(w);
    // The pixmap is made for the widget's device pixel ratio so the 32-unit symbol stays sharp on
    // dense screens.
    icon->setPixmap(Symbols::pixmap(symbol, 32, NamedColors::color(NamedColor::SecondaryLabel, w->palette()),
                                    w->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(tinted(title, TextStyles::title3(QFont::Bold), NamedColor::Label, w));
    if (!description.isEmpty())
        column->addWidget(tinted(description, TextStyles::body(), NamedColor::SecondaryLabel, w));
    column->addStretch(1);
    return w;
}

} // namespace

ArchiveView::ArchiveView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav) {
    setObjectName(QStringLiteral("archiveView"));
    // The model holds the archive's items and the filter sits on top. Row numbers elsewhere in
    // this class are the filter's, so they must go to m_rows, not to m_source.
    m_source = new ArchiveListModel(model.data(), this);
    m_rows = new ArchiveFilter(m_source, this);
    m_rows->setSpace(nav.space());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 14, 20, 10);
    top->setSpacing(10);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::title3(QFont::Bold));
    top->addWidget(m_title);
    top->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search artifacts"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(240);
    top->addWidget(m_search);
    m_new = new QToolButton(this);
    m_new->setText(QStringLiteral("New"));
    m_new->setIcon(Symbols::icon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)));
    m_new->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_new->setToolTip(QStringLiteral("Have the AI write a document or presentation from your meetings"));
    // The button has no action of its own; pressing it opens the menu at once.
    m_new->setPopupMode(QToolButton::InstantPopup);
    hideMenuArrow(m_new);
    m_newMenu = new QMenu(m_new);
    const QColor ink = palette().color(QPalette::ButtonText);
    connect(m_newMenu->addAction(Symbols::icon(QStringLiteral("doc.richtext"), ink), QStringLiteral("Document\u2026")),
            &QAction::triggered, this, [this] { openSheet(ArchiveItem::Kind::Document); });
    connect(m_newMenu->addAction(Symbols::icon(QStringLiteral("rectangle.on.rectangle"), ink),
                                 QStringLiteral("Presentation\u2026")),
            &QAction::triggered, this, [this] { openSheet(ArchiveItem::Kind::Presentation); });
    m_new->setMenu(m_newMenu);
    top->addWidget(m_new);
    outer->addLayout(top);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *listColumn = new Fill(HomeColor::Recessed, this);
    listColumn->setFixedWidth(listWidth);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_listStack = new QStackedWidget(listColumn);
    listLayout->addWidget(m_listStack);

    LazyRows::Delegate delegate;
    delegate.create = [this](int, QWidget *parent) -> QWidget * {
        auto *row = new ArtifactRow(parent);
        // The id is read from the row at click time, because a recycled row widget may by then
        // show a different artifact than when it was created.
        connect(row, &ArtifactRow::clicked, this, [this, row] {
            setSelection(row->artifactID());
            // Arrow keys are handled through the list's event filter, so the list must hold the
            // focus after a click for them to work.
            m_list->setFocus(Qt::MouseFocusReason);
        });
        connect(row, &ArtifactRow::menuRequested, this, [this, row](const QPoint &at) {
            if (QMenu *menu = menuFor(row->artifactID()))
                menu->popup(at);
        });
        return row;
    };
    // The selected look is worked out at each bind, so a row that scrolls back into view shows the
    // present selection even if it changed while the row had no widget.
    delegate.bind = [this](QWidget *w, const QModelIndex &index) {
        const ArchiveItem &item = m_rows->item(index.row());
        static_cast<ArtifactRow *>(w)->show(item, m_selection == item.id);
    };
    delegate.recycle = [](QWidget *w) { static_cast<ArtifactRow *>(w)->reset(); };
    m_list = new LazyRows(std::move(delegate), m_listStack);
    m_list->setIdRole(ArchiveListModel::IdRole);
    m_list->setRowSpacing(2);
    m_list->setMargins({8, 8, 8, 8});
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The view sees key presses before the list does, which lets Up and Down move the selection
    // instead of scrolling.
    m_list->installEventFilter(this);
    m_list->setModel(m_rows);
    m_list->widget()->setAutoFillBackground(false); // the column's colour shows through
    OverlayScrollers::apply(m_list);
    m_listStack->addWidget(m_list);
    m_emptyList = placeholder(QStringLiteral("doc.on.doc"), QStringLiteral("No artifacts yet"),
                              QStringLiteral("Ask for a document or presentation (in Ask, or with New) and it's kept "
                                             "here to share or present."),
                              m_listStack);
    m_listStack->addWidget(m_emptyList);
    body->addWidget(listColumn);
    auto *hairline = new Fill(HomeColor::Hairline, this);
    hairline->setFixedWidth(1);
    body->addWidget(hairline);

    auto *detailRegion = new Fill(HomeColor::Background, this);
    detailRegion->setMinimumWidth(300); // the smallest window keeps the list beside it
    auto *detailLayout = new QVBoxLayout(detailRegion);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailStack = new QStackedWidget(detailRegion);
    detailLayout->addWidget(m_detailStack);
    m_detail = new ArchiveDetail(model, nav, screens, m_detailStack);
    m_detailStack->addWidget(m_detail);
    m_writing = new QWidget(m_detailStack);
    {
        auto *column = new QVBoxLayout(m_writing);
        column->addStretch(1);
        auto *busy = new BusyIndicator(16, m_writing);
        column->addWidget(busy, 0, Qt::AlignHCenter);
        column->addSpacing(10);
        column->addWidget(tinted(QStringLiteral("Writing it from your meetings and sources\u2026"), TextStyles::body(),
                                 NamedColor::SecondaryLabel, m_writing));
        column->addStretch(1);
    }
    m_detailStack->addWidget(m_writing);
    m_placeholder = placeholder(QStringLiteral("doc.richtext"), QStringLiteral("Select a document"), QString(),
                                m_detailStack);
    m_detailStack->addWidget(m_placeholder);
    body->addWidget(detailRegion, 1);
    outer->addLayout(body, 1);

    // textChanged also fires for changes made in code, so focus() clearing the field resets the
    // filter too.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_rows->setSearch(text); });
    connect(&nav, &MainNavigation::spaceChanged, this, [this] {
        m_rows->setSpace(m_nav.space());
        updateTitle();
    });
    // Added, removed, reset or reordered rows can change whether the list is empty, so these
    // signals share one handler.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_rows, signal, this, &ArchiveView::refresh);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &ArchiveView::refresh);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, &ArchiveView::refresh);
    // This catches edits to the shown artifact, which may leave the set of rows unchanged, and its
    // removal, after which the pane falls back to another face.
    connect(model.data(), &WorkspaceData::archiveChanged, this, &ArchiveView::updateDetail);
    connect(model.data(), &WorkspaceData::spacesChanged, this, &ArchiveView::updateTitle);
    WorkspaceItems *items = model.workspaceItems();
    // Both the New button and the pane depend on this flag: no second document can be started from
    // here while one is being written, and the writing notice appears if no artifact is shown.
    connect(items, &WorkspaceItems::generatingChanged, this, [this] {
        m_new->setEnabled(!m_model->workspaceItems()->generating());
        updateDetail();
    });
    // Only a request that is set is acted on; a change to none, such as focus() makes when it has
    // handled one, stops here.
    connect(items, &WorkspaceItems::archiveFocusChanged, this, [this] {
        if (m_model && m_model->workspaceItems()->archiveFocus())
            focus();
    });
    // Signals report later changes only, so the starting state is applied by hand. focus() comes
    // last because it reads the filtered rows and may pick up a request made before this view
    // existed.
    m_new->setEnabled(!items->generating());
    updateTitle();
    refresh();
    focus();
}

QString ArchiveView::titleText() const { return m_title->text(); }
NewDocumentSheet *ArchiveView::sheet() const { return m_sheet.data(); }
bool ArchiveView::showsEmptyList() const { return m_listStack->currentWidget() == m_emptyList; }

ArchiveView::Face ArchiveView::face() const {
    QWidget *w = m_detailStack->currentWidget();
    return w == m_detail ? Face::Detail : w == m_writing ? Face::Writing : Face::Placeholder;
}

// Searches just the rows that have a widget at the moment, so an artifact that is listed but
// scrolled far out of view gives null.
ArtifactRow *ArchiveView::row(const QString &id) const {
    for (QWidget *w : m_list->liveWidgets())
        if (auto *r = static_cast<ArtifactRow *>(w); r->artifactID() == id)
            return r;
    return nullptr;
}

void ArchiveView::setSelection(const std::optional<QString> &id) {
    if (id == m_selection)
        return;
    // The new id must be stored before the loop, since the rows compare themselves with
    // m_selection. Going from "a" to "b", row "a" is then shown unselected and row "b" selected.
    const std::optional<QString> previous = std::exchange(m_selection, id);
    // Only the two rows whose look changes are shown again.
    for (QWidget *w : m_list->liveWidgets()) {
        auto *row = static_cast<ArtifactRow *>(w);
        // An empty optional equals no string, so with no earlier selection only the new row
        // passes, and when the selection is cleared only the old one does.
        if (row->artifactID() != previous && row->artifactID() != id)
            continue;
        // A negative row means the filter no longer lists the artifact, so there is no item to
        // show.
        if (const int r = m_rows->rowOf(row->artifactID()); r >= 0)
            row->show(m_rows->item(r), m_selection == row->artifactID());
    }
    // A selection hidden by the search or the space is still accepted; it just has no row to
    // scroll to.
    if (id)
        if (const int r = m_rows->rowOf(*id); r >= 0)
            m_list->scrollToRow(r);
    updateDetail();
}

// Moves through the ids in their filtered order. False means there was nowhere to go, and the key
// press is then left to the list.
bool ArchiveView::step(int delta) {
    const auto next = ArchiveRules::step(m_rows->ids(), m_selection, delta);
    if (!next)
        return false;
    setSelection(next);
    return true;
}

void ArchiveView::focus() {
    if (!m_model)
        return;
    WorkspaceItems *items = m_model->workspaceItems();
    const QStringList listed = m_rows->ids();
    // The whole decision is taken before anything changes, because clearing the search or the
    // space below alters the very list and space it was based on.
    const ArchiveRules::Focus f =
        ArchiveRules::focus(items->archiveFocus(), m_model->data()->archive(), m_nav.space(), m_selection,
                            listed.isEmpty() ? std::nullopt : std::optional<QString>(listed.first()));
    // The filters are lifted before the selection is set, so that the artifact's row is back in
    // the list when setSelection() looks for it to scroll there.
    if (f.clearSearch)
        m_search->clear();
    if (f.clearSpace)
        m_nav.setSpace(std::nullopt);
    setSelection(f.selection);
    // The request is dropped once it has been carried out, so a later call does not jump back to
    // the same artifact.
    if (f.clearRequest)
        items->setArchiveFocus(std::nullopt);
}

QMenu *ArchiveView::menuFor(const QString &id) {
    if (m_menu)
        m_menu->deleteLater();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *del = menu->addAction(Symbols::icon(QStringLiteral("trash"), NamedColors::color(NamedColor::Red, palette())),
                                   QStringLiteral("Delete"));
    QPointer<AppModel> model = m_model;
    // The id is captured by value, so Delete acts on the artifact the menu was opened for even if
    // its row widget is reused meanwhile. The guarded pointer makes it do nothing once the model
    // is gone.
    connect(del, &QAction::triggered, this, [model, id] {
        if (model)
            model->workspaceItems()->deleteArchiveItem(id);
    });
    m_menu = menu;
    return menu;
}

void ArchiveView::openSheet(ArchiveItem::Kind kind) {
    // One sheet at a time: a further request is ignored while one is open. Closing deletes the
    // sheet, which empties m_sheet and allows the next.
    if (!m_model || m_sheet)
        return;
    // The sheet's callback goes through a guarded pointer, so a document that arrives after this
    // view is destroyed selects nothing.
    QPointer<ArchiveView> self(this);
    auto *sheet = new NewDocumentSheet(*m_model, kind, m_nav.space(), [self](const ArchiveItem &item) {
        if (self)
            self->setSelection(item.id);
    }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

void ArchiveView::refresh() {
    // The count is of filtered rows, so the page depends on the space and search as well as on the
    // archive.
    m_listStack->setCurrentWidget(m_rows->rowCount() == 0 ? m_emptyList : static_cast<QWidget *>(m_list));
    updateDetail();
}

void ArchiveView::updateTitle() {
    // The name stays empty when no space is chosen or the chosen one isn't found, and pageTitle()
    // settles the wording for that case.
    std::optional<QString> name;
    if (m_model)
        if (const auto s = m_model->workspaceItems()->space(m_nav.space()))
            name = s->name;
    m_title->setText(ArchiveRules::pageTitle(name));
}

void ArchiveView::updateDetail() {
    if (!m_model)
        return;
    // Looked up in the whole archive: a selection the search hides stays shown.
    const std::vector<ArchiveItem> &archive = m_model->data()->archive();
    // No selection and an id that is no longer in the archive both give end(), so a deleted
    // artifact needs no separate handling here.
    const auto it = m_selection ? std::find_if(archive.begin(), archive.end(),
                                               [&](const ArchiveItem &a) { return a.id == *m_selection; })
                                : archive.end();
    if (it != archive.end()) {
        // The pane is filled before it is brought to the front, so the previous artifact is not
        // what comes into view.
        m_detail->setItem(*it);
        m_detailStack->setCurrentWidget(m_detail);
    } else {
        // Generation matters only when no artifact is found, so one that is being read stays up
        // while another is written.
        m_detailStack->setCurrentWidget(m_model->workspaceItems()->generating() ? m_writing : m_placeholder);
    }
}

// A key press is consumed only if the selection really moved; otherwise the list gets it and
// handles it in its own way.
bool ArchiveView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && step(key == Qt::Key_Up ? -1 : 1))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ArchiveView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // After the screen's first paint, once.
    if (!std::exchange(m_shownOnce, true))
        QTimer::singleShot(aheadDelayMs, this, &ArchiveView::prepareCanvases);
}

// Takes canvases from the top of the list as filtered now, skipping those without a page. With a
// limit of 2 and the rows document, canvas with page, canvas without, canvas with page, it picks
// the second and fourth.
void ArchiveView::prepareCanvases() {
    QStringList ids;
    for (int r = 0; r < m_rows->rowCount() && ids.size() < canvasesAhead; ++r)
        if (const ArchiveItem &item = m_rows->item(r); item.kind == ArchiveItem::Kind::Canvas && item.html)
            ids.append(item.id);
    // Passing a list replaces any asked for before, so an empty one is not sent.
    if (!ids.isEmpty())
        m_detail->prepareCanvases(ids);
}

void ArchiveView::changeEvent(QEvent *event) {
    // The visible rows are refreshed so that they are drawn with the new palette.
    if (event->type() == QEvent::PaletteChange)
        m_list->refresh();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
