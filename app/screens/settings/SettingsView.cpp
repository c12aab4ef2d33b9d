/*
 * Shows a bar of tabs over one scrollable form and remembers the chosen tab in the app's settings.
 * A static table ties each tab to its stored name, title and symbol, and the bar, the lookups and
 * the fallback all read it. Choosing a tab goes through setTab(), which stores the choice and
 * builds a fresh form; forms are not kept between tabs. Two answers arrive later through
 * coroutines: whether notifications are allowed, announced by a signal, and whether the admin item
 * exists, which can rebuild the About form.
 */
#include "screens/settings/SettingsView.h"

#include "screens/settings/AIMemoryTab.h"
#include "screens/settings/AboutTab.h"
#include "screens/settings/GeneralTab.h"
#include "screens/settings/MeetingsTab.h"
#include "widgets/SettingsForm.h"
#include "screens/settings/VocabularyTab.h"

#include "base/ThreadPools.h"
#include "model/AppModel.h"
#include "model/briefings/AppNotifications.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QCoro/QCoroFuture>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv::app {

namespace {

// The raw name is what gets saved and what object names are made from; the title is what the user
// reads.
struct TabInfo {
    SettingsTab tab;
    QString raw;
    QString title;
    QString symbol;
};

// The row order is the order of the tab bar, and the first row is what info() falls back to.
// Changing a raw name makes a saved choice of that tab unknown, so it opens as General.
const QList<TabInfo> &tabTable() {
    static const QList<TabInfo> table = {
        {SettingsTab::General, QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("person.crop.circle")},
        {SettingsTab::Team, QStringLiteral("team"), QStringLiteral("Team"), QStringLiteral("person.3")},
        {SettingsTab::AI, QStringLiteral("ai"), QStringLiteral("AI & Memory"), QStringLiteral("sparkles")},
        {SettingsTab::Meetings, QStringLiteral("meetings"), QStringLiteral("Meetings"), QStringLiteral("waveform")},
        {SettingsTab::Vocabulary, QStringLiteral("vocabulary"), QStringLiteral("Vocabulary"),
         QStringLiteral("character.book.closed")},
        {SettingsTab::About, QStringLiteral("about"), QStringLiteral("About"), QStringLiteral("info.circle")},
    };
    return table;
}

// Falls back to the first row for a value without one. The reference points into the static table
// and so stays valid.
const TabInfo &info(SettingsTab tab) {
    for (const TabInfo &row : tabTable())
        if (row.tab == tab)
            return row;
    return tabTable().front();
}

// One item of the tab bar: the tab's symbol over its title, in the accent
// colour on a faint rounded plate when selected, secondary otherwise. The
// whole padded plate takes clicks.
class TabItem : public QAbstractButton {
public:
    static constexpr int symbolSize = 17;
    static constexpr int symbolHeight = 20;
    static constexpr int minimumWidth = 76;
    static constexpr int padX = 8;
    static constexpr int padY = 7;
    static constexpr int spacing = 4;

    TabItem(SettingsTab tab, QWidget *parent) : QAbstractButton(parent), m_tab(tab) {
        setCheckable(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setText(info(tab).title);
        setFont(TextStyles::caption());
        setCursor(Qt::PointingHandCursor);
        // Reachable with the Tab key, while a click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setObjectName(QStringLiteral("tab:") + info(tab).raw);
        setAccessibleName(info(tab).title);
        // Assistive tools hear which tab is the selected one.
        connect(this, &QAbstractButton::toggled, this,
                [this](bool on) { setAccessibleDescription(on ? QStringLiteral("selected") : QString()); });
    }
    // The width is the widest of title, symbol and minimum, plus padding. A title 40 wide and 13
    // high gives 76 + 16 = 92 by 7 + 20 + 4 + 13 + 7 = 51.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int inner = qMax(minimumWidth, qMax(metrics.horizontalAdvance(text()), symbolHeight));
        return {inner + 2 * padX, padY + symbolHeight + spacing + metrics.height() + padY};
    }
    // At the smallest window the tabs give up their roomy width, never their title.
    QSize minimumSizeHint() const override {
        // Drops the 76 minimum but keeps the height: the same title 40 wide may shrink to 40 + 16
        // = 56.
        const QFontMetrics metrics(font());
        return {qMax(metrics.horizontalAdvance(text()), symbolHeight) + 2 * padX, sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        if (selected) {
            QColor plate = NamedColors::color(NamedColor::Label, palette());
            plate.setAlphaF(0.08f);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(path, plate);
        }
        const QColor ink =
            NamedColors::color(selected ? NamedColor::Accent : NamedColor::SecondaryLabel, palette());
        const QPixmap picture = Symbols::pixmap(info(m_tab).symbol, symbolSize, ink, devicePixelRatioF());
        // Centres the 17-pixel symbol in its 20-pixel band: in an item 92 wide it lands at x 37.5,
        // y 7 + 1.5 = 8.5.
        painter.drawPixmap(QPointF((width() - symbolSize) / 2.0, padY + (symbolHeight - symbolSize) / 2.0), picture);
        painter.setPen(ink);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        // Starts at 7 + 20 + 4 = 31, the same sum sizeHint() uses; change the two together or the
        // title gets cut off.
        const QRect line(0, padY + symbolHeight + spacing, width(), metrics.height());
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    SettingsTab m_tab;
};

// A one-pixel line in the separator colour, resolved when painted.
class TabDivider : public QWidget {
public:
    explicit TabDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), NamedColors::color(NamedColor::TertiaryLabel, palette()));
    }
};

} // namespace

namespace SettingsTabs {
QList<SettingsTab> all() {
    QList<SettingsTab> out;
    for (const TabInfo &row : tabTable())
        out.append(row.tab);
    return out;
}
QString rawValue(SettingsTab tab) { return info(tab).raw; }
// The match is exact and case-sensitive: "meetings" finds its tab, "Meetings" gives nullopt.
std::optional<SettingsTab> fromRaw(const QString &raw) {
    for (const TabInfo &row : tabTable())
        if (row.raw == raw)
            return row.tab;
    return std::nullopt;
}
QString title(SettingsTab tab) { return info(tab).title; }
QString symbol(SettingsTab tab) { return info(tab).symbol; }
} // namespace SettingsTabs

// The bar and tabFor() both ask here, so a tab left out would get no button and a saved choice of
// it would open General.
QList<SettingsTab> SettingsView::offeredTabs() {
    return SettingsTabs::all();
}

SettingsTab SettingsView::tabFor(const QString &raw) {
    const std::optional<SettingsTab> tab = SettingsTabs::fromRaw(raw);
    return tab && offeredTabs().contains(*tab) ? *tab : SettingsTab::General;
}

bool SettingsView::showsAdmin(bool demo, bool hasAdminItem) { return !demo && hasAdminItem; }

// The order matters: the saved tab is read before the buttons are checked against it, and the
// scroll area exists before rebuildForm() fills it. The admin lookup starts last, since its answer
// may rebuild that form.
SettingsView::SettingsView(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_screens(screens) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("settingsView"));
    m_tab = tabFor(AppSettings::settingsTab());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tabBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    row->addStretch(1);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (SettingsTab tab : offeredTabs()) {
        auto *item = new TabItem(tab, bar);
        item->setChecked(tab == m_tab);
        // The enum value serves as the button's id; tabButton() and the click handler below
        // convert it back.
        m_tabs->addButton(item, int(tab));
        row->addWidget(item, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    // idClicked comes from clicks and not from setChecked(), so setTab() can check a button
    // without calling itself again.
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { setTab(SettingsTab(id)); });
    column->addWidget(bar);

    auto *line = new TabDivider(this);
    line->setObjectName(QStringLiteral("tabDivider"));
    column->addWidget(line);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_scroll, 1);
    rebuildForm();
    QCoro::connect(readAdmin(), this, [] {});

    // A permission changed while the user was in another app is picked up on return.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            QCoro::connect(refreshNotifications(), this, [] {});
    });
}

// The button is checked even when the tab stays the same, so the bar always agrees with m_tab.
// m_tab has to change before rebuildForm(), which reads it, and the signal goes last so that
// listeners find the new form in place.
void SettingsView::setTab(SettingsTab tab) {
    if (QAbstractButton *item = tabButton(tab))
        item->setChecked(true);
    if (tab == m_tab)
        return;
    m_tab = tab;
    AppSettings::setSettingsTab(SettingsTabs::rawValue(tab));
    rebuildForm();
    Q_EMIT tabChanged();
}

QAbstractButton *SettingsView::tabButton(SettingsTab tab) const { return m_tabs->button(int(tab)); }

void SettingsView::rebuildForm() {
    // The form left behind goes with everything typed into it.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_form = makeTabBody(m_tab);
    m_form->setObjectName(QStringLiteral("form:") + SettingsTabs::rawValue(m_tab));
    m_scroll->setWidget(m_form);
}

// The scroll area is the parent of the new form. The model must still be alive, as it is
// dereferenced here. A value outside the enum ends in an empty form rather than a null one.
QWidget *SettingsView::makeTabBody(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::General:
        return new GeneralTab(*m_model, m_screens, m_scroll);
    case SettingsTab::Meetings:
        return new MeetingsTab(*m_model, *this, m_scroll);
    case SettingsTab::Vocabulary:
        return new VocabularyTab(*m_model, m_scroll);
    case SettingsTab::AI:
        return new AIMemoryTab(*m_model, m_screens, m_scroll);
    case SettingsTab::About:
        // The admin answer is handed over at construction, which is why readAdmin() has to rebuild
        // this form when the answer comes in later.
        return new AboutTab(*m_model, m_scroll, adminAllowed());
    case SettingsTab::Team:
        return m_screens.teamSettings(m_screens, *m_model, m_scroll);
    }
    return new SettingsForm(m_scroll);
}

// nullopt, meaning no answer yet, differs from false, so going from one to the other emits the
// signal; setting the same value again doesn't.
void SettingsView::setNotificationsAllowed(std::optional<bool> allowed) {
    if (allowed == m_notificationsAllowed)
        return;
    m_notificationsAllowed = allowed;
    Q_EMIT notificationsAllowedChanged();
}

QCoro::Task<void> SettingsView::refreshNotifications() {
    // The view can be destroyed during the wait, so it is reached afterwards through this pointer,
    // which turns null in that case.
    QPointer<SettingsView> self(this);
    std::shared_ptr<Notifier> notifier = m_model ? m_model->services().notifier : nullptr;
    const std::optional<bool> allowed = co_await AppNotifications::checkNotifications(std::move(notifier));
    if (self)
        self->setNotificationsAllowed(allowed);
}

QCoro::Task<void> SettingsView::readAdmin() {
    // In a demo the answer is no, without asking the keyring at all.
    if (!m_model || m_model->services().demo) {
        m_admin = false;
        co_return;
    }
    // A keyring call is a round trip to its service: never on the way to the first paint.
    QPointer<SettingsView> self(this);
    // The worker gets its own copy, so it touches neither the view nor the model from its thread.
    const Keychain keychain = m_model->keychain();
    QFuture<bool> reading =
        QtConcurrent::run(&ThreadPools::background(), [keychain] { return keychain.get(adminItem).has_value(); });
    const bool present = co_await reading;
    if (!self)
        co_return;
    // The demo case has returned above, so false is right here and the result rests on the item
    // alone.
    self->m_admin = showsAdmin(false, present);
    // Another tab needs no rebuild, because About is built afresh when it is opened. A negative
    // answer leaves the form as it is.
    if (*self->m_admin && self->m_tab == SettingsTab::About)
        self->rebuildForm();
}

// Asks again each time the view is shown, as the permission may have changed while it was hidden.
void SettingsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    QCoro::connect(refreshNotifications(), this, [] {});
}

} // namespace doduvadiv::app
