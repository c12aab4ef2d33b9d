/*
 * Shows one artifact of the workspace: a canvas in the canvas pane, a presentation as slide cards,
 * another document as Markdown under a title and meta row. setItem() stores the artifact,
 * findSource() seeks the meeting it came from, and redraw() fills the view. Long texts are
 * searched on a thread pool; a key of artifact, text hash and meeting list revision tells whether
 * an answer still fits, and m_found keeps answers for reuse. prepareCanvases() runs the same
 * search ahead for canvases that may be opened next.
 */
#include "screens/artifacts/ArchiveDetail.h"

#include "model/AppModel.h"
#include "model/workspace/ArchiveRules.h"
#include "richtext/MarkdownView.h"
#include "screens/artifacts/ArchiveExport.h"
#include "widgets/CanvasPane.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/HomeSurface.h"
#include "widgets/NamedColors.h"
#include "widgets/OverlayScrollers.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/ThreadPools.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace doduvadiv::app {

namespace {

constexpr int columnWidth = 800;
// Text set at 13 comes out at 14.5, a factor of about 1.115.
constexpr qreal documentScale = 14.5 / 13.0;

QLabel *mutedLabel(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // Titles and names come from user data, so they are shown as typed and never read as rich
    // text. The muted colour is set later, by fillMeta().
    l->setTextFormat(Qt::PlainText);
    l->setFont(Fonts::system(13));
    return l;
}

// One slide of a presentation: its Markdown at the top left of a 16:9 card
// (300 high at least), its number at the bottom right.
class SlideCard : public HomeSurface {
public:
    SlideCard(const QString &markdown, int number, QWidget *parent) : HomeSurface(8, parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(0);
        m_view = new MarkdownView(this);
        m_view->setScale(1.15);
        m_view->setSoftBreaks(false);
        column->addWidget(m_view);
        column->addStretch(1);
        m_number = new QLabel(this);
        m_number->setFont(TextStyles::caption());
        m_number->setAlignment(Qt::AlignRight);
        column->addWidget(m_number);
        // Both calls use m_view and m_number, so they come after the children are made.
        setSlide(markdown, number);
        recolour();
    }
    void setSlide(const QString &markdown, int number) {
        // Setting the text again would rebuild the view for nothing when a kept card gets the
        // slide it already shows.
        if (m_view->markdown() != markdown)
            m_view->setMarkdown(markdown);
        m_number->setText(QString::number(number));
    }
    QString markdown() const { return m_view->markdown(); }
    void recolour() {
        QPalette p = m_number->palette();
        p.setColor(QPalette::WindowText, HomeColors::color(HomeColor::Muted, palette()));
        m_number->setPalette(p);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        // A minimum, not a fixed height, so a long slide can grow past 16:9. A card 720 wide is at
        // least 405 high; up to 533 wide the floor of 300 holds. The value depends on the width
        // alone, so the resize it causes settles at once.
        setMinimumHeight(std::max(300, width() * 9 / 16));
        HomeSurface::resizeEvent(event);
    }

private:
    MarkdownView *m_view;
    QLabel *m_number;
};

QToolButton *toolButton(const QString &label, const QString &symbol, const QString &tip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setText(label);
    b->setToolTip(tip);
    // The symbol's name is kept on the button so that changeEvent() can draw the icon again in a
    // new text colour.
    b->setProperty("symbol", symbol);
    b->setIcon(Symbols::icon(symbol, parent->palette().color(QPalette::ButtonText)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

ArchiveDetail::ArchiveDetail(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav), m_search(new QFutureWatcher<std::optional<QString>>(this)),
      m_aheadSearch(new QFutureWatcher<std::optional<QString>>(this)) {
    setObjectName(QStringLiteral("archiveDetail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 12, 8);
    bar->setSpacing(4);
    m_problem = new QLabel(this);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setFont(TextStyles::caption());
    m_problem->setWordWrap(true);
    m_problem->hide();
    bar->addWidget(m_problem, 1);
    bar->addStretch(0);
    m_copy = toolButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), QStringLiteral("Copy as Markdown"), this);
    m_export = toolButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"),
                          QStringLiteral("Export or share"), this);
    m_exportMenu = new QMenu(m_export);
    connect(m_exportMenu->addAction(QStringLiteral("Markdown (.md)")), &QAction::triggered, this,
            [this] { exportAs(QStringLiteral("md")); });
    connect(m_exportMenu->addAction(QStringLiteral("Web page (.html)")), &QAction::triggered, this,
            [this] { exportAs(QStringLiteral("html")); });
    connect(m_exportMenu->addAction(QStringLiteral("Open in browser to print or present")), &QAction::triggered, this,
            [this] { openInBrowser(); });
    // A menu of its own rather than the button's, which draws an indicator.
    connect(m_export, &QToolButton::clicked, this,
            [this] { m_exportMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height()))); });
    m_rename = toolButton(QStringLiteral("Rename"), QStringLiteral("pencil"), QStringLiteral("Rename"), this);
    m_delete = toolButton(QStringLiteral("Delete"), QStringLiteral("trash"), QStringLiteral("Delete"), this);
    for (QToolButton *b : {m_copy, m_export, m_rename, m_delete}) {
        bar->addWidget(b);
        // Adds up the bar's width while the buttons still show their titles. fitToolButtons()
        // compares against this sum later, when the buttons may have shrunk to icons and could no
        // longer be measured.
        m_toolTitlesWidth += b->sizeHint().width() + bar->spacing();
    }
    m_toolTitlesWidth += bar->contentsMargins().left() + bar->contentsMargins().right();
    outer->addLayout(bar);
    connect(m_copy, &QToolButton::clicked, this, &ArchiveDetail::copyMarkdown);
    connect(m_rename, &QToolButton::clicked, this, &ArchiveDetail::rename);
    connect(m_delete, &QToolButton::clicked, this, &ArchiveDetail::deleteItem);

    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack, 1);

    // The document column: title, meta row, body; 800 wide at most, centred.
    m_scroll = new QScrollArea(m_stack);
    // The scroll area, its viewport and the page leave their background unpainted, so the colour
    // filled in by paintEvent() is what shows behind the text.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(columnWidth);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(40, 48, 40, 72);
    column->setSpacing(0);
    m_title = new QLabel(columnWidget);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(26, QFont::Bold));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_title);
    column->addSpacing(10);
    m_meta = new QWidget(columnWidget);
    auto *meta = new QHBoxLayout(m_meta);
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(8);
    m_created = mutedLabel(QString(), m_meta);
    // Each dot is a label of its own, so it can be hidden together with the part that follows it.
    m_sourceDot = mutedLabel(QStringLiteral("\u00B7"), m_meta);
    m_sourceButton = new QPushButton(m_meta);
    m_sourceButton->setFlat(true);
    m_sourceButton->setFont(Fonts::system(13));
    m_sourceButton->setCursor(Qt::PointingHandCursor);
    m_sourceButton->setToolTip(QStringLiteral("Open the meeting"));
    m_sourceButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    m_spaceDot = mutedLabel(QStringLiteral("\u00B7"), m_meta);
    m_space = mutedLabel(QString(), m_meta);
    for (QWidget *w : {static_cast<QWidget *>(m_created), static_cast<QWidget *>(m_sourceDot),
                       static_cast<QWidget *>(m_sourceButton), static_cast<QWidget *>(m_spaceDot),
                       static_cast<QWidget *>(m_space)})
        meta->addWidget(w);
    meta->addStretch(1);
    column->addWidget(m_meta);
    column->addSpacing(36);
    m_bodyHolder = new QWidget(columnWidget);
    m_bodyLayout = new QVBoxLayout(m_bodyHolder);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(24);
    column->addWidget(m_bodyHolder);
    column->addStretch(1);
    // The column has the only stretch and a maximum width: it takes the full width up to 800, and
    // the two empty stretches share what is left.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    m_scroll->setWidget(page);
    // Repeated here because QScrollArea::setWidget() turns the page's background filling on.
    page->setAutoFillBackground(false); // the pane's own colour shows through
    OverlayScrollers::apply(m_scroll);
    m_stack->addWidget(m_scroll);
    connect(m_sourceButton, &QPushButton::clicked, this, &ArchiveDetail::openSource);

    // The pane comes from the screen table and is used through two pointers: m_canvas for its
    // calls, m_canvasWidget for its place in the stack.
    m_canvas = screens.canvasPane(model, m_stack);
    m_canvasWidget = m_canvas->paneWidget();
    m_stack->addWidget(m_canvasWidget);

    connect(m_search, &QFutureWatcherBase::finished, this, [this] {
        // Worked out afresh, because the artifact or the meeting list may have changed while the
        // search ran.
        const SourceKey wanted = currentKey();
        // A cancelled search also reports that it finished, and may hold no result to read. When
        // findSource() has since settled the source another way, m_pending is false and the answer
        // is dropped here. When the meeting list has moved on, the next findSource() starts a new
        // search.
        if (!m_pending || wanted != m_sourceKey)
            return;
        m_pending = false;
        m_source = m_search->result();
        // Stored with its full key under the artifact's id, so an answer for an older text or list
        // is replaced rather than piling up.
        m_found.insert(wanted.id, {wanted, m_source});
        redraw();
    });
    connect(m_aheadSearch, &QFutureWatcherBase::finished, this, [this] {
        if (!m_aheadSearch->isCanceled())
            m_found.insert(m_aheadKey.id, {m_aheadKey, m_aheadSearch->result()});
        // Still the same text and meetings: its page loads with what was found.
        m_ahead.prepend(m_aheadKey.id);
        // An empty key means that no search ahead is running; it must be cleared before
        // prepareNext(), which may start the next one and set it again.
        m_aheadKey = {};
        prepareNext();
    });
    // A new list revision makes a new key, so the source is sought again. The redraw follows even
    // when the same meeting is found, since its title may have changed.
    connect(model.meetings(), &MeetingList::meetingsChanged, this, [this] {
        if (m_hasItem)
            findSource();
        redraw();
    });
    // A space's name does not affect the search, so a redraw is enough.
    connect(model.data(), &WorkspaceData::spacesChanged, this, &ArchiveDetail::redraw);
}

ArchiveDetail::~ArchiveDetail() {
    // The searches keep their own copies; nothing waits for them.
    m_search->disconnect(this);
    m_aheadSearch->disconnect(this);
}

ArchiveDetail::SourceKey ArchiveDetail::currentKey() const {
    // The hash is the one setItem() stored, which makes the key cheap to build each time it is
    // compared.
    const quint64 revision = m_model ? m_model->meetings()->revision() : 0;
    return {m_item.id, m_textHash, revision};
}

namespace {
// What the source is sought in, hashed part by part: a canvas is megabytes,
// and joining its parts first would copy them all on every change.
size_t sourceTextHash(const ArchiveItem &item) {
    // Covers the same parts as sameSourceText(), and the two must stay in step: a part left out
    // there would keep an old hash after an edit. Of the meeting ids just the first counts;
    // value(0) gives a default value when the list is empty.
    return qHashMulti(0, item.request, item.markdown, item.html.value_or(QString()), item.meetingIDs.value(0));
}

// The same strings still shared with the shown copy: nothing was edited.
// The meeting the artifact came from, sought in `meetings`.
std::optional<QString> sourceIn(const ArchiveItem &item, const std::vector<MeetingRecord> &meetings) {
    const auto found = ArchiveRules::source(item, meetings);
    // The match is a position in the list searched, which may be a snapshot; the id is returned
    // instead because it still holds after the list changes.
    return found ? std::optional<QString>(meetings[*found].id) : std::nullopt;
}

// A long text against every title: on a pool of its own, over a snapshot of
// the list. Not Qt's global pool: painting borrows that one for large fills
// and waits for it, so a search there holds up every repaint behind it.
QFuture<std::optional<QString>> searchSource(const ArchiveItem &item, MeetingSnapshotPtr list) {
    // Made at the first search and shared by all later ones, with half the ideal thread count but
    // at least 2: 4 threads on 8 cores, 2 on a dual core.
    static QThreadPool &pool = ThreadPools::create(std::max(2, QThread::idealThreadCount() / 2));
    // The task holds its own copy of the artifact and a share in the snapshot, so edits on the
    // main thread, or the end of the page, do not pull the data from under it.
    return QtConcurrent::run(&pool, [item, list = std::move(list)] { return sourceIn(item, list->meetings); });
}

qsizetype sourceTextLength(const ArchiveItem &item) {
    // Counted in QChar units, without copying the parts together; findSource() and prepareNext()
    // use it to choose between searching at once and on the pool.
    return item.request.size() + item.markdown.size() + item.html.value_or(QString()).size();
}

bool sameSourceText(const ArchiveItem &a, const ArchiveItem &b) {
    // Compares the string buffers, not their characters, so it takes the same short time for a
    // megabyte canvas. Equal text in separate buffers counts as different, which costs a new hash
    // but no new search, since the key comes out the same.
    return a.request.isSharedWith(b.request) && a.markdown.isSharedWith(b.markdown) &&
           a.html.has_value() == b.html.has_value() && (!a.html || a.html->isSharedWith(*b.html)) &&
           a.meetingIDs.value(0) == b.meetingIDs.value(0);
}
} // namespace

void ArchiveDetail::findSource() {
    if (!m_model)
        return;
    // Settles m_source for the shown artifact in one of four ways: the key is unchanged and
    // nothing happens, a short text is searched at once, a kept answer is taken, or a search
    // starts on the pool and m_pending is set until it ends.
    const SourceKey key = currentKey();
    if (key == m_sourceKey)
        return;
    // Noted before the answer is known, so repeated calls for the same key neither start a second
    // search nor disturb the running one.
    m_sourceKey = key;
    if (sourceTextLength(m_item) <= backgroundSearchChars) {
        m_pending = false;
        m_source = sourceIn(m_item, m_model->meetings()->meetings());
        return;
    }
    // A search still queued for an earlier selection is no longer wanted.
    m_search->future().cancel();
    // The id alone is not enough: the kept answer counts only if its text hash and list revision
    // match too.
    if (const auto found = m_found.constFind(key.id); found != m_found.constEnd() && found->first == key) {
        m_pending = false;
        m_source = found->second;
        return;
    }
    m_pending = true;
    // Cleared so that the previous artifact's meeting is not shown while this one's is being
    // sought.
    m_source.reset();
    m_search->setFuture(searchSource(m_item, m_model->meetings()->snapshot()));
}

void ArchiveDetail::prepareCanvases(const QStringList &ids) {
    // The new list replaces what was still waiting. A search already running is left to finish,
    // and its handler then carries on with this list.
    m_ahead = ids;
    if (m_aheadKey.id.isEmpty())
        prepareNext();
}

void ArchiveDetail::prepareNext() {
    // Each canvas's source first (its page shows it), on the pool when long.
    while (m_model && !m_ahead.isEmpty()) {
        const QString id = m_ahead.takeFirst();
        // Looked up by id at each step, because the archive may have changed while a search ran;
        // an artifact that is gone, or no longer a canvas with a page, is skipped.
        const std::vector<ArchiveItem> &archive = m_model->data()->archive();
        const auto it = std::find_if(archive.begin(), archive.end(), [&](const ArchiveItem &a) { return a.id == id; });
        if (it == archive.end() || it->kind != ArchiveItem::Kind::Canvas || !it->html)
            continue;
        // Hashed from the stored artifact rather than taken from m_textHash, which belongs to the
        // one on show.
        const SourceKey key{id, sourceTextHash(*it), m_model->meetings()->revision()};
        std::optional<QString> source;
        if (sourceTextLength(*it) <= backgroundSearchChars) {
            source = sourceIn(*it, m_model->meetings()->meetings());
        } else if (const auto found = m_found.constFind(id); found != m_found.constEnd() && found->first == key) {
            source = found->second;
        } else {
            // One search ahead at a time: the loop stops here, and the finished handler puts the
            // id back in front and calls again. That second pass finds the answer in m_found and
            // goes on to prepare(), or searches anew if the text or the meetings changed
            // meanwhile.
            m_aheadKey = key;
            m_aheadSearch->setFuture(searchSource(*it, m_model->meetings()->snapshot()));
            return;
        }
        // The meta parts are built the same way as redraw() builds them for the shown canvas.
        m_canvas->prepare(id, *it->html, canvasMeta(*it, source));
    }
}

void ArchiveDetail::setItem(const ArchiveItem &item) {
    // Both this and the text comparison below need the old artifact, so they come before m_item is
    // replaced.
    const bool another = !m_hasItem || item.id != m_item.id;
    // An update that leaves the text alone, such as a rename, keeps the hash and so does not read
    // a long canvas again.
    if (!m_hasItem || !sameSourceText(item, m_item))
        m_textHash = sourceTextHash(item);
    m_item = item;
    m_hasItem = true;
    // The prompt saves to whatever m_item is when it is accepted; left open, it would give the
    // typed title to the newly selected artifact.
    if (another && m_renamePrompt)
        m_renamePrompt->reject();
    // A message about a failed export belongs to the artifact it was raised for. An update of the
    // same artifact leaves it standing.
    if (another)
        showProblem(std::nullopt);
    // The source comes first, because redraw() shows it and checks m_pending.
    findSource();
    redraw();
}

// Looked up from the id at each call, so no pointer into the meeting list is kept while the list
// changes.
const MeetingRecord *ArchiveDetail::source() const { return meeting(m_source); }

const MeetingRecord *ArchiveDetail::meeting(const std::optional<QString> &id) const {
    if (!m_model || !id)
        return nullptr;
    return m_model->meetings()->find(*id);
}

std::optional<QString> ArchiveDetail::sourceID() const { return m_source; }

std::optional<QString> ArchiveDetail::spaceName() const { return spaceName(m_item, source()); }

std::optional<QString> ArchiveDetail::spaceName(const ArchiveItem &item, const MeetingRecord *from) const {
    if (!m_model)
        return std::nullopt;
    // The space depends on the artifact and its source meeting together, so a name can appear or
    // change once a search has ended.
    const auto space = m_model->workspaceItems()->space(ArchiveRules::spaceOf(item, from));
    return space ? std::optional<QString>(space->name) : std::nullopt;
}

QList<Canvas::MetaPart> ArchiveDetail::canvasMeta() const { return canvasMeta(m_item, m_source); }

QList<Canvas::MetaPart> ArchiveDetail::canvasMeta(const ArchiveItem &item, const std::optional<QString> &sourceID) const {
    // Artifact and source are passed in, not read from the members, so prepareNext() can use this
    // for a canvas that is not on show.
    const MeetingRecord *from = meeting(sourceID);
    return ArchiveRules::canvasMeta(ArchiveRules::created(item.createdAt), from, spaceName(item, from));
}

bool ArchiveDetail::showsCanvas() const { return m_stack->currentWidget() == m_canvasWidget; }

void ArchiveDetail::redraw() {
    if (!m_hasItem || !m_model)
        return;
    // A canvas without a page falls through and is shown as a document.
    if (m_item.kind == ArchiveItem::Kind::Canvas && m_item.html) {
        // The pane comes to the front even while the search runs; the page is set by the redraw()
        // that the finished handler makes.
        m_stack->setCurrentWidget(m_canvasWidget);
        // The page shows the source in its header: wait for a long search.
        if (m_pending)
            return;
        QPointer<AppModel> model = m_model;
        MainNavigation *nav = &m_nav;
        // The callbacks hold guarded pointers and not this page, so one that arrives after the
        // navigation or the model is gone does nothing.
        QPointer<MainNavigation> navGuard(nav);
        m_canvas->setCanvas(
            m_item.id, *m_item.html, canvasMeta(),
            [navGuard](const QString &meetingID) {
                if (navGuard)
                    navGuard->openMeeting(meetingID);
            },
            [model](const QString &artifactID, const QString &page) {
                if (model)
                    model->workspaceItems()->saveCanvasState(artifactID, page);
            });
        return;
    }
    // A later canvas shows its stored page (its kept one while that is current).
    m_canvas->forget();
    m_stack->setCurrentWidget(m_scroll);
    m_title->setText(m_item.title);
    fillMeta();
    fillBody();
}

void ArchiveDetail::fillMeta() {
    m_created->setText(ArchiveRules::created(m_item.createdAt));
    const MeetingRecord *from = source();
    // The dot and the button come and go together, so no separator is left without its text.
    m_sourceDot->setVisible(from);
    m_sourceButton->setVisible(from);
    if (from)
        m_sourceButton->setText(QStringLiteral("Source: ") + from->displayTitle() + QStringLiteral(" \u2197"));
    const auto space = spaceName();
    m_spaceDot->setVisible(space.has_value());
    m_space->setVisible(space.has_value());
    m_space->setText(space.value_or(QString()));
    const QColor muted = HomeColors::color(HomeColor::Muted, palette());
    // Labels draw with WindowText and the flat button with ButtonText, so setting both colours
    // covers every widget in the row.
    for (QWidget *w : m_meta->findChildren<QWidget *>()) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, muted);
        p.setColor(QPalette::ButtonText, muted);
        w->setPalette(p);
    }
    QPalette t = m_title->palette();
    t.setColor(QPalette::WindowText, HomeColors::color(HomeColor::Strong, palette()));
    m_title->setPalette(t);
}

void ArchiveDetail::fillBody() {
    // Views are kept and given the next item's text: building a page's text
    // views is most of a selection's cost.
    if (m_item.kind == ArchiveItem::Kind::Presentation) {
        if (m_body)
            m_body->hide();
        const QStringList slides = m_item.slides();
        // Cards are matched to slides by position. Going from 5 slides to 3, the first three cards
        // get new text and the last two are hidden; going back to 5 shows them again without
        // building any.
        for (qsizetype i = 0; i < slides.size(); ++i) {
            if (i < m_slides.size()) {
                static_cast<SlideCard *>(m_slides.at(i))->setSlide(slides.at(i), int(i + 1));
            } else {
                auto *card = new SlideCard(slides.at(i), int(i + 1), m_bodyHolder);
                m_bodyLayout->addWidget(card);
                m_slides << card;
            }
            // A kept card may still be hidden from a shorter presentation or from a Markdown
            // document.
            m_slides.at(i)->show();
        }
        for (qsizetype i = slides.size(); i < m_slides.size(); ++i)
            m_slides.at(i)->hide();
        return;
    }
    for (QWidget *slide : std::as_const(m_slides))
        slide->hide();
    // Made at the first document that needs it, and again after changeEvent() has deleted it.
    if (!m_body) {
        m_body = new MarkdownView(m_bodyHolder);
        m_body->setScale(documentScale);
        m_body->setSoftBreaks(false);
        m_body->setBuildsNearView(true);
        m_bodyLayout->addWidget(m_body);
    }
    m_body->setMarkdown(ArchiveRules::withoutTitle(m_item.markdown));
    m_body->show();
}

// isHidden() tells whether the view itself was hidden, so the answer is the same while the whole
// page is off screen, where isVisible() would be false.
MarkdownView *ArchiveDetail::body() const { return m_body && !m_body->isHidden() ? m_body : nullptr; }

QString ArchiveDetail::titleText() const { return m_title->text(); }

QStringList ArchiveDetail::metaTexts() const {
    QStringList out;
    // The meta row belongs to the document view; behind a canvas its labels still hold the
    // previous document's text.
    if (!m_hasItem || showsCanvas())
        return out;
    out << m_created->text();
    if (!m_sourceButton->isHidden())
        out << m_sourceDot->text() << m_sourceButton->text();
    if (!m_space->isHidden())
        out << m_spaceDot->text() << m_space->text();
    return out;
}

QStringList ArchiveDetail::slideTexts() const {
    QStringList out;
    // Hidden cards are spares from a longer presentation. The cast holds because fillBody() puts
    // nothing but SlideCards in the list.
    for (QWidget *w : m_slides)
        if (!w->isHidden())
            out << static_cast<SlideCard *>(w)->markdown();
    return out;
}

QString ArchiveDetail::problemText() const { return m_problem->isHidden() ? QString() : m_problem->text(); }

void ArchiveDetail::showProblem(const std::optional<QString> &problem) {
    // No problem clears and hides the label, so passing an export's result straight in also
    // removes the message of an earlier failure.
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    QPalette p = m_problem->palette();
    p.setColor(QPalette::WindowText, NamedColors::color(NamedColor::Red, palette()));
    m_problem->setPalette(p);
}

void ArchiveDetail::copyMarkdown() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The Markdown is what is copied for each kind of artifact, a canvas included.
    clipboard->setText(m_item.markdown);
}

void ArchiveDetail::exportAs(const QString &extension) {
    if (m_model)
        showProblem(ArchiveExport::exportAs(m_item, extension, window(), m_model->log()));
}

void ArchiveDetail::openInBrowser() {
    if (m_model)
        showProblem(ArchiveExport::openInBrowser(m_item, m_model->log()));
}

void ArchiveDetail::rename() {
    // The prompt is built at the first rename and kept; later calls just fill in the current title
    // and open it again.
    if (!m_renamePrompt) {
        auto *prompt = new QDialog(this);
        prompt->setWindowTitle(QStringLiteral("Rename"));
        prompt->setWindowModality(Qt::WindowModal);
        auto *column = new QVBoxLayout(prompt);
        auto *heading = new QLabel(QStringLiteral("Rename"), prompt);
        heading->setFont(TextStyles::headline());
        column->addWidget(heading);
        m_renameField = new QLineEdit(prompt);
        m_renameField->setPlaceholderText(QStringLiteral("Title"));
        m_renameField->setMinimumWidth(280);
        column->addWidget(m_renameField);
        auto *buttons = new QDialogButtonBox(prompt);
        buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setDefault(true);
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, prompt, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, prompt, &QDialog::reject);
        // Connected once, with the prompt, and reads m_item when Save is pressed. setItem() closes
        // the prompt when another artifact is selected, so this is still the one the prompt was
        // opened for.
        connect(prompt, &QDialog::accepted, this, [this] {
            // Exactly as typed: an empty title is a title too.
            if (m_model)
                m_model->workspaceItems()->renameArchiveItem(m_item.id, m_renameField->text());
        });
        m_renamePrompt = prompt;
    }
    m_renameField->setText(m_item.title);
    m_renameField->selectAll();
    // open() returns at once and blocks just this window; the answer arrives through the accepted
    // signal above.
    m_renamePrompt->open();
}

void ArchiveDetail::deleteItem() {
    if (m_model)
        m_model->workspaceItems()->deleteArchiveItem(m_item.id);
}

void ArchiveDetail::openSource() {
    // Copied, because the queued call below runs after this method has returned and the page may
    // be gone by then.
    const auto id = m_source;
    if (!id)
        return;
    // Later: the section change replaces this page while its button is still in its handler.
    QPointer<MainNavigation> nav(&m_nav);
    // The application is the context object rather than this page: a call queued on the page would
    // be dropped if the page were destroyed first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [nav, id] { if (nav) nav->openMeeting(*id); }, Qt::QueuedConnection);
}

void ArchiveDetail::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), HomeColors::color(HomeColor::Background, palette()));
}

void ArchiveDetail::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitToolButtons();
}

void ArchiveDetail::fitToolButtons() {
    // Compared with the fixed width measured in the constructor, not with the buttons' present
    // sizes, so switching to icons cannot make the titles seem to fit again.
    const Qt::ToolButtonStyle style = width() >= m_toolTitlesWidth ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    for (QToolButton *b : {m_copy, m_export, m_rename, m_delete})
        if (b->toolButtonStyle() != style)
            b->setToolButtonStyle(style);
}

void ArchiveDetail::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) {
        for (QToolButton *b : {m_copy, m_export, m_rename, m_delete})
            b->setIcon(Symbols::icon(b->property("symbol").toString(), palette().color(QPalette::ButtonText)));
        // The text views took their colours when they were built.
        qDeleteAll(m_slides);
        // The list must be empty before fillBody() runs, or it would hand text to deleted cards.
        m_slides.clear();
        delete m_body;
        // Null makes fillBody() build a new view, and makes body() report none until then.
        m_body = nullptr;
        // While a canvas is on show nothing is rebuilt here; the next document builds its views in
        // the new colours when redraw() reaches it.
        if (m_hasItem && !showsCanvas()) {
            fillMeta();
            fillBody();
        }
    }
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
