/*
 * Shows the getting-started progress as a card whose rows are built anew on each refresh.
 * refresh() copies the progress from the model into m_progress, which the visibility test, the
 * count, the bar and the rows then read. The buttons change only the model, the settings or the
 * navigation; the card follows when the change signals come back. A change of presence or palette
 * also leads to refresh(), while coming on screen bumps a revision in the settings.
 */
#include "widgets/GettingStartedCard.h"

#include "model/AppModel.h"
#include "model/firstrun/FirstRun.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/SetupParts.h"
#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/RasterBands.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

using GettingStarted::Step;

namespace {
// Taken from the list of steps, so the bar's range and the "of" number follow when a step is
// added.
constexpr int checklistSteps = int(std::size(GettingStarted::allSteps));

// Sets both roles, since labels draw their text with WindowText and buttons with ButtonText.
void inkWith(QWidget *w, const QColor &color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    w->setPalette(p);
}

QLabel *checklistLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

GettingStartedCard::GettingStartedCard(AppModel &model, MainNavigation &nav, bool compact, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_compact(compact) {
    setObjectName(QStringLiteral("gettingStartedCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = checklistLabel(tr("Get started with Doduvadiv"), TextStyles::headline(), this);
    m_count = checklistLabel(QString(), TextStyles::caption(), this);
    names->addWidget(m_title);
    names->addWidget(m_count);
    header->addLayout(names);
    header->addStretch(1);
    if (m_compact) {
        m_allSteps = new QPushButton(tr("All Steps"), this);
        m_allSteps->setObjectName(QStringLiteral("allSteps"));
        m_allSteps->setFlat(true);
        m_allSteps->setCursor(Qt::PointingHandCursor);
        m_allSteps->setFont(TextStyles::callout());
        connect(m_allSteps, &QPushButton::clicked, this, [this] {
            if (m_nav)
                m_nav->setSection(MainNavigation::Section::Tasks);
        });
        header->addWidget(m_allSteps, 0, Qt::AlignTop);
    }
    m_hide = new QToolButton(this);
    m_hide->setObjectName(QStringLiteral("hideChecklist"));
    m_hide->setAutoRaise(true);
    m_hide->setToolTip(tr("Hide the checklist"));
    m_hide->setAccessibleName(tr("Hide the checklist"));
    connect(m_hide, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->settings()->setGettingStartedHidden(true);
    });
    header->addWidget(m_hide, 0, Qt::AlignTop);
    column->addLayout(header);

    m_bar = new QProgressBar(this);
    // One unit per step, so the number of done steps is the bar's value as it is.
    m_bar->setRange(0, checklistSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);

    m_rows = new QWidget(this);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 4, 0, 0);
    m_rowLayout->setSpacing(12);
    column->addWidget(m_rows);
    column->addStretch(1);

    connect(model.firstRun(), &FirstRun::progressChanged, this, &GettingStartedCard::refresh);
    connect(model.settings(), &AppSettings::gettingStartedHiddenChanged, this, &GettingStartedCard::refresh);
    // These come last because restyle() uses the title, the count, the hide button and the bar,
    // and refresh() also needs the row layout.
    restyle();
    refresh();
}

// If the second and third of eight steps are done, the compact form finds six open ones and
// returns the first, fourth and fifth. With two open it returns both. The full form returns the
// done steps too.
QList<Step> GettingStartedCard::steps(const GettingStarted::Progress &progress, bool compact) {
    QList<Step> out;
    for (Step s : GettingStarted::allSteps)
        if (!compact || !progress.isDone(s))
            out << s;
    // Four or more open: the first three, so the card stays short.
    if (compact && out.size() > compactRows)
        out = out.mid(0, compactRows);
    return out;
}

void GettingStartedCard::setPresent(bool present) {
    // An unchanged value stops here; going on would replace the rows, and with them a button that
    // may have the focus.
    if (present == m_present)
        return;
    m_present = present;
    refresh();
}

// Judges by m_progress as refresh() last stored it and does not read the progress itself, so
// refresh() must store the new value before it asks here.
bool GettingStartedCard::wanted() const {
    return m_present && m_model && !m_model->settings()->gettingStartedHidden() && !m_progress.isComplete();
}

QString GettingStartedCard::countText() const { return m_count->text(); }

// Looks the button up by the object name row() gave it. Done rows have no button and steps not
// listed have no row, so both give null.
QPushButton *GettingStartedCard::button(Step step) const {
    return m_rows->findChild<QPushButton *>(QStringLiteral("step:") + GettingStarted::rawValue(step));
}

void GettingStartedCard::refresh() {
    if (!m_model)
        return;
    m_progress = m_model->firstRun()->gettingStarted();
    if (!wanted()) {
        hide();
        // Notes that the card did the hiding itself, so a later refresh calls show() only to undo
        // that. A show() on each refresh would override a hide by the page, and would open a card
        // without a parent as a window during construction.
        m_selfHidden = true;
        return;
    }
    // The flag is cleared before show() because showEvent() bumps the revision in the settings and
    // may lead back here; a nested call then does not show the card a second time.
    if (std::exchange(m_selfHidden, false))
        show();
    m_count->setText(tr("%1 of %2 done").arg(m_progress.doneCount()).arg(checklistSteps));
    m_bar->setValue(m_progress.doneCount());
    // A row's button may be the one whose press changed the progress: its
    // row goes once the press is over.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        QWidget *old = item->widget();
        // Deletion waits for the event loop, so until then the old row is hidden to keep it off
        // the screen beside the new ones, and it and its buttons lose their names so that button()
        // finds only the new ones.
        old->hide();
        old->setObjectName(QString());
        for (QPushButton *b : old->findChildren<QPushButton *>())
            b->setObjectName(QString());
        old->deleteLater();
        // takeAt() hands over the layout item, which has to be deleted here; the row widget is a
        // separate object and still a child of m_rows.
        delete item;
    }
    m_listed = steps(m_progress, m_compact);
    // Without a next step the optional is empty and equals no step, so no row gets the prominent
    // button.
    const std::optional<Step> next = m_progress.next();
    for (Step s : m_listed)
        m_rowLayout->addWidget(row(s, m_progress.isDone(s), next == s));
}

// Builds a row for the palette and scale of this moment: the mark is a finished pixmap and the
// text colours are fixed, so a theme change needs new rows. A done row is a mark and a struck-out
// title; an open one adds the detail text and the button.
QWidget *GettingStartedCard::row(Step step, bool done, bool next) {
    const QPalette &p = palette();
    auto *w = new QWidget(m_rows);
    w->setObjectName(QStringLiteral("row:") + GettingStarted::rawValue(step));
    auto *line = new QHBoxLayout(w);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *mark = new QLabel(w);
    mark->setObjectName(done ? QStringLiteral("done") : QStringLiteral("open"));
    mark->setPixmap(Symbols::pixmap(done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 18,
                                    done ? NamedColors::color(NamedColor::Green, p) : HomeColors::color(HomeColor::Muted, p),
                                    devicePixelRatioF()));
    line->addWidget(mark, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont titleFont = TextStyles::callout(QFont::DemiBold);
    titleFont.setStrikeOut(done);
    QLabel *title = checklistLabel(GettingStarted::title(step), titleFont, w);
    title->setObjectName(QStringLiteral("title"));
    inkWith(title, HomeColors::color(done ? HomeColor::Muted : HomeColor::Strong, p));
    texts->addWidget(title);
    if (!done) {
        QLabel *detail = checklistLabel(GettingStarted::detail(step), TextStyles::caption(), w);
        detail->setObjectName(QStringLiteral("detail"));
        detail->setWordWrap(true);
        inkWith(detail, HomeColors::color(HomeColor::Muted, p));
        texts->addWidget(detail);
    }
    line->addLayout(texts, 1);

    if (!done) {
        auto *button = new QPushButton(GettingStarted::action(step), w);
        button->setObjectName(QStringLiteral("step:") + GettingStarted::rawValue(step));
        button->setFont(TextStyles::callout());
        if (next)
            SetupParts::makeProminent(button);
        // The step is captured by value, as the arguments are gone by the time of the click.
        // Nothing on the card changes here; the rows follow when FirstRun reports progress.
        connect(button, &QPushButton::clicked, this, [this, step] {
            if (m_model)
                m_model->firstRun()->start(step);
        });
        line->addWidget(button, 0, Qt::AlignTop);
    }
    return w;
}

// Colours the parts that outlive a refresh. They end up in palettes, an icon and a style sheet,
// which do not follow the theme by themselves, so this has to run again after a palette change.
// The link to all steps exists only in the compact form.
void GettingStartedCard::restyle() {
    const QPalette &p = palette();
    inkWith(m_title, HomeColors::color(HomeColor::Strong, p));
    inkWith(m_count, HomeColors::color(HomeColor::Muted, p));
    if (m_allSteps)
        inkWith(m_allSteps, HomeColors::color(HomeColor::Accent, p));
    m_hide->setIcon(Symbols::icon(QStringLiteral("xmark"), HomeColors::color(HomeColor::Muted, p)));
    const QColor track = HomeColors::color(HomeColor::Border, p);
    const QColor fill = HomeColors::color(HomeColor::Accent, p);
    // HexArgb keeps the alpha of the colours; the default form of name() would drop it and make a
    // translucent border colour solid.
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                        "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                             .arg(track.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
}

void GettingStartedCard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // What the progress reads is not all observable (the calendar's access).
    if (m_model)
        m_model->settings()->bumpFirstRunRevision();
}

void GettingStartedCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel in, so the 1-pixel outline falls on whole pixels inside the widget: at a width
    // of 200 the path runs from 0.5 to 199.5 and its stroke from 0 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QColor fill = HomeColors::color(HomeColor::Surface, palette());
    painter.setPen(QPen(HomeColors::color(HomeColor::Border, palette()), 1));
    // In bands: Home's first frame draws it, and whole it would wait for the raster engine's pool.
    RasterBands::paint(painter, rect(), [&] {
        painter.fillPath(path, fill);
        painter.drawPath(path);
    });
}

void GettingStartedCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Both are needed: restyle() covers the fixed parts, refresh() the rows. They set palettes
        // on children and not on the card, so this handler is not triggered again by them.
        restyle();
        refresh();
    }
}

} // namespace doduvadiv::app
