/*
 * Draws a one-row button for the active workspace and runs the menu and dialogs behind it. A click
 * pops up the menu, which refills itself from LocalWorkspaces just before it shows. Switching or
 * adding goes to the shared AppHost, whose optional message ends in an alert; renaming goes
 * through a dialog, writes the whole list back and then bumps the settings' revision. A revision
 * change marks the menu stale and repaints the row. No member holds the active workspace:
 * painting, badge and menu each look it up again.
 */
#include "window/WorkspaceSwitcher.h"

#include "host/AppHost.h"
#include "model/AppModel.h"
#include "model/workspace/LocalWorkspaces.h"

#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/paint/RasterBands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// Names are shown as written: "&" would otherwise mark a mnemonic.
QString asMenuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Cuts at a grapheme boundary because one visible character can span several UTF-16 units: a flag
// emoji takes four, and left(1) would split it. Empty text has no next boundary, so the finder
// gives -1 and the result is empty.
QString firstCharacter(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : QString();
}
} // namespace

WorkspaceSwitcher::WorkspaceSwitcher(AppModel *model, MainNavigation *nav, QWidget *parent)
    : QAbstractButton(parent), m_model(model), m_nav(nav), m_menu(new QMenu(this)) {
    setToolTip(QStringLiteral("Switch workspace"));
    setAccessibleName(QStringLiteral("Switch workspace"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(40);
    // The row is the menu's label; the menu opens under it.
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    // Runs on each opening, whatever m_menuCurrent says, so a popup shows the list as it is then.
    connect(m_menu, &QMenu::aboutToShow, this, &WorkspaceSwitcher::rebuildMenu);
    if (m_model)
        connect(m_model->settings(), &AppSettings::workspaceRevisionChanged, this, [this] {
            // Only marks the menu; the rebuild waits until it opens or workspaceMenu() is called.
            m_menuCurrent = false;
            update();
        });
}

// Fills the menu without opening it. The switcher owns the menu, and the next rebuild deletes its
// actions, so callers should not keep pointers to them.
QMenu *WorkspaceSwitcher::workspaceMenu() {
    if (!m_menuCurrent)
        rebuildMenu();
    return m_menu;
}

// The width is only a preference, as the policy lets the row expand; the height has to match
// setFixedHeight in the constructor.
QSize WorkspaceSwitcher::sizeHint() const { return {186, 40}; }

QString WorkspaceSwitcher::accountLine() const {
    // The signed-in account's address joins here with the account issue.
    const LocalWorkspace active = LocalWorkspaces::active();
    // Only a missing email gives the fallback; one that is set but empty would leave the line
    // blank.
    return active.email.value_or(QStringLiteral("Not signed in"));
}

// Upper-casing follows the cut and can lengthen the text: a name starting with "ß" gives "SS".
QString WorkspaceSwitcher::badgeText() const { return firstCharacter(LocalWorkspaces::active().name).toUpper(); }

void WorkspaceSwitcher::rebuildMenu() {
    m_menuCurrent = true;
    m_menu->clear();
    const LocalWorkspace active = LocalWorkspaces::active();
    for (const LocalWorkspace &entry : LocalWorkspaces::all()) {
        QString text = entry.name;
        // A workspace named after its email shows it once, not twice.
        if (entry.email && *entry.email != entry.name)
            text += QStringLiteral(" · ") + *entry.email;
        QAction *action = m_menu->addAction(asMenuText(text));
        // The active entry gets the tick and no handler, so choosing it just closes the menu.
        if (entry.id == active.id) {
            action->setIcon(Symbols::icon(QStringLiteral("checkmark"), palette().color(QPalette::WindowText)));
            continue;
        }
        // An empty id is passed to the host as nullopt. The handler captures this copy, since the
        // loop's entry is gone by the time it runs.
        const std::optional<QString> id = entry.id.isEmpty() ? std::nullopt : std::optional(entry.id);
        connect(action, &QAction::triggered, this, [this, id] {
            AppHost *host = AppHost::shared();
            // Queued: a switch replaces the window's content, this control included.
            QPointer<WorkspaceSwitcher> self(this);
            // This widget may be destroyed during the call, so no member may be touched afterwards
            // unless self is still set. Without a host the result is nullopt, which counts as no
            // problem.
            const auto problem = host ? host->switchTo(id) : std::nullopt;
            if (self)
                self->showProblem(problem);
        });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(asMenuText(QStringLiteral("Add Workspace…"))), &QAction::triggered, this, [this] {
        AppHost *host = AppHost::shared();
        QPointer<WorkspaceSwitcher> self(this);
        const auto problem = host ? host->addWorkspace() : std::nullopt;
        if (self)
            self->showProblem(problem);
    });
    // The name goes in before the escaping, so "R&D" becomes "R&&D" and is drawn with one
    // ampersand.
    connect(m_menu->addAction(asMenuText(QStringLiteral("Rename “%1”…").arg(active.name))), &QAction::triggered, this,
            &WorkspaceSwitcher::startRenaming);
}

void WorkspaceSwitcher::showProblem(const std::optional<QString> &problem) {
    // Stored before the early return, so a success also clears an earlier message.
    m_problem = problem;
    if (!problem)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, *problem, *problem, QMessageBox::Ok, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QDialog::finished, this, [this] { m_problem.reset(); });
    // open() returns at once, so the signal below goes out while the alert is still up.
    alert->open();
    Q_EMIT problemShown(alert);
}

void WorkspaceSwitcher::startRenaming() {
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Rename workspace"));
    dialog->setObjectName(QStringLiteral("renameWorkspace"));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("Rename workspace"), dialog);
    title->setFont(Fonts::system(13, QFont::DemiBold));
    layout->addWidget(title);
    auto *field = new QLineEdit(LocalWorkspaces::active().name, dialog);
    field->setPlaceholderText(QStringLiteral("Name"));
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *renameButton = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    renameButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Delete-on-close is deferred to the event loop, so the field still exists when accepted
    // fires.
    connect(dialog, &QDialog::accepted, this, [this, field] { rename(field->text()); });
    dialog->open();
    // The same signal announces this dialog, so a receiver can't assume it was given an alert.
    Q_EMIT problemShown(dialog);
}

void WorkspaceSwitcher::rename(const QString &name) {
    // Spaces and tabs only, as a name may hold other blanks on purpose.
    qsizetype start = 0, end = name.size();
    while (start < end && (name[start] == u' ' || name[start] == u'\t'))
        ++start;
    while (end > start && (name[end - 1] == u' ' || name[end - 1] == u'\t'))
        --end;
    // For " \tOps " (six characters) start stops at 2 and end at 5, giving "Ops". An all-blank
    // name leaves start equal to end, and the old name stays.
    const QString trimmed = name.mid(start, end - start);
    if (trimmed.isEmpty())
        return;
    QList<LocalWorkspace> list = LocalWorkspaces::all();
    const QString activeID = LocalWorkspaces::active().id;
    for (LocalWorkspace &entry : list) {
        if (entry.id == activeID) {
            entry.name = trimmed;
            entry.autoName = false;
            break;
        }
    }
    // Saved before the bump, so whoever reacts to the new revision reads the new name.
    LocalWorkspaces::setAll(list);
    if (m_model)
        m_model->settings()->bumpWorkspaceRevision();
    // Comes after the bump, whose signal marks the menu stale; this leaves it current again and
    // also covers having no model.
    rebuildMenu();
    update();
}

void WorkspaceSwitcher::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const LocalWorkspace active = LocalWorkspaces::active();
    const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor wash = NamedColors::color(NamedColor::Label, pal);
    wash.setAlphaF(0.06);
    QPainterPath background;
    background.addRoundedRect(whole, 8, 8);
    // In bands: the first window draws it, and whole it would wait for the raster engine's pool.
    RasterBands::paint(painter, rect(), [&] { painter.fillPath(background, wash); });

    // Badge: the name's first letter on an indigo-to-teal square.
    const QRectF badge(6, (height() - 22) / 2.0, 22, 22);
    QLinearGradient gradient(badge.topLeft(), badge.bottomRight());
    gradient.setColorAt(0, NamedColors::color(NamedColor::Indigo, pal));
    gradient.setColorAt(1, QColor(0x30, 0xB0, 0xC7));
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 6, 6);
    painter.fillPath(badgePath, gradient);
    painter.setFont(Fonts::system(11, QFont::Bold));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, badgeText());

    const qreal textLeft = badge.right() + 8;
    // Counted from the right edge: 6 margin, 12 chevron, 8 gap. At width 186 the text runs from 36
    // to 160, so longer names are elided at 124. The chevron's position below repeats the 6 and
    // 12.
    const qreal textRight = width() - 6 - 12 - 8;
    const QFont nameFont = Fonts::system(12, QFont::DemiBold);
    const QFont lineFont = Fonts::system(10);
    painter.setFont(nameFont);
    painter.setPen(NamedColors::color(NamedColor::Label, pal));
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal lineHeight = QFontMetricsF(lineFont).height();
    // Centres both lines as one block: heights of 15 and 12 in a 40-high row put the name at 6.5
    // and the account line at 21.5.
    const qreal top = (height() - nameHeight - lineHeight) / 2.0;
    painter.drawText(QRectF(textLeft, top, textRight - textLeft, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(active.name, Qt::ElideRight, textRight - textLeft));
    painter.setFont(lineFont);
    painter.setPen(NamedColors::color(NamedColor::SecondaryLabel, pal));
    painter.drawText(QRectF(textLeft, top + nameHeight, textRight - textLeft, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(lineFont).elidedText(accountLine(), Qt::ElideRight, textRight - textLeft));
    const QPixmap chevron = Symbols::pixmap(QStringLiteral("chevron.up.chevron.down"), 12,
                                            NamedColors::color(NamedColor::SecondaryLabel, pal), devicePixelRatioF());
    painter.drawPixmap(QPointF(width() - 6 - 12, (height() - 12) / 2.0), chevron);
}

} // namespace doduvadiv::app
