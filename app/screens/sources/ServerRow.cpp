/*
 * Builds and updates the row of a single MCP server, and draws the tinted ground behind it. The
 * constructor creates the fixed widgets once. After that, setServer and setBusy store a change and
 * call refresh, which derives chip, tags, detail, buttons and menu from m_server and m_busy. User
 * actions do not edit m_server: they call SourcesAndServers or the askToken callback, and the row
 * changes when someone passes the new server back in. The model is held by a guarded pointer, so
 * each action tests it first.
 */
#include "screens/sources/ServerRow.h"

#include "model/sources/SourcesAndServers.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/Chip.h"
#include "widgets/LogoView.h"
#include "widgets/TextStyles.h"

#include "mcp/BrandLogos.h"
#include "widgets/MenuButton.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// Stdio servers are started from a command on this computer; the other kinds are described by
// their URL.
bool isCommand(const MCPServer &server) { return server.transport.kind == MCPServer::Transport::Kind::Stdio; }

// A switched-off command is never started, so it has no state to show.
bool neverChecked(const MCPServer &server) { return isCommand(server) && !server.enabled; }

NamedColor chipColor(MCPServer::Status status) {
    // There is no default label, so a compiler that checks enum switches can point out a status
    // added later. Unknown drops to the neutral value below, as it does in chipSymbol and
    // chipText.
    switch (status) {
    case MCPServer::Status::Connected: return NamedColor::Green;
    case MCPServer::Status::NeedsSignIn: return NamedColor::Orange;
    case MCPServer::Status::Failed: return NamedColor::Red;
    case MCPServer::Status::Unknown: break;
    }
    return NamedColor::SecondaryLabel;
}

QString chipSymbol(MCPServer::Status status) {
    switch (status) {
    case MCPServer::Status::Connected: return QStringLiteral("checkmark.circle.fill");
    case MCPServer::Status::NeedsSignIn: return QStringLiteral("person.badge.key");
    case MCPServer::Status::Failed: return QStringLiteral("exclamationmark.circle");
    case MCPServer::Status::Unknown: break;
    }
    return QStringLiteral("hourglass");
}
} // namespace

std::optional<CatalogEntry> ServerRow::tokenEntry(const MCPServer &server) {
    if (!server.catalogID)
        return std::nullopt;
    // The first entry with the same id decides. If it does not use a token the result is empty,
    // just as for a server without a catalog id or with an id the catalog lacks.
    for (const CatalogEntry &entry : CatalogEntry::all())
        if (entry.id == *server.catalogID)
            return entry.auth.kind == CatalogEntry::Auth::Kind::Token ? std::optional(entry) : std::nullopt;
    return std::nullopt;
}

QString ServerRow::chipText(const MCPServer &server, bool showConnected) {
    switch (server.status) {
    case MCPServer::Status::Connected: return showConnected ? QStringLiteral("Connected") : QString();
    case MCPServer::Status::NeedsSignIn: return QStringLiteral("Needs sign-in");
    case MCPServer::Status::Failed: return QStringLiteral("Couldn't connect");
    case MCPServer::Status::Unknown: break;
    }
    // Only an Unknown status gets this far. A switched-off command that has Failed still reads
    // "Couldn't connect", while one that is Unknown shows no chip.
    return neverChecked(server) ? QString() : QStringLiteral("Checking…");
}

QString ServerRow::detail(const MCPServer &server) {
    // A detail that came with the status wins over anything derived from the transport.
    if (server.statusDetail)
        return *server.statusDetail;
    if (isCommand(server))
        return QStringLiteral("Runs %1 on this computer").arg(QFileInfo(server.transport.command).fileName());
    // Only the host is shown, which leaves out path and query. Text that strict parsing rejects,
    // or that has no host, is shown as it is.
    const QUrl url(server.transport.url, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        return url.host();
    return server.transport.url;
}

ServerRow::ServerRow(SourcesAndServers *servers, MCPServer server, bool showConnected,
                     std::function<void(std::optional<QString>)> setMessage, std::function<void(CatalogEntry)> askToken,
                     QWidget *parent)
    : QWidget(parent), m_servers(servers), m_server(std::move(server)), m_showConnected(showConnected),
      m_setMessage(std::move(setMessage)), m_askToken(std::move(askToken)) {
    // Reads the id from m_server because the `server` parameter has been moved from. The lookup
    // uses the uppercase form of the id. This is the starting value only; later changes have to
    // come through setBusy.
    m_busy = servers && servers->connectingIDs().contains(m_server.id.toUpper());
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 8, 8, 8);
    m_row->setSpacing(12);
    m_logo = new LogoView(LogoKey::server(m_server), m_server.name, 28, this);
    m_row->addWidget(m_logo, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_titleLine = new QHBoxLayout;
    m_titleLine->setSpacing(6);
    m_name = CardParts::line(m_server.name, TextStyles::body(QFont::Medium),
                             NamedColors::color(NamedColor::Label, palette()), this);
    m_titleLine->addWidget(m_name);
    m_titleLine->addStretch(1);
    texts->addLayout(m_titleLine);
    m_tagLine = new QHBoxLayout;
    m_tagLine->setSpacing(4);
    // Starts empty and is filled by refresh. The stretch of 1 gives it the width the tags leave
    // over.
    m_detail = CardParts::line(QString(), TextStyles::caption(), NamedColors::color(NamedColor::SecondaryLabel, palette()),
                               this);
    m_tagLine->addWidget(m_detail, 1);
    texts->addLayout(m_tagLine);
    m_row->addLayout(texts, 1);

    m_spinner = new BusyIndicator(12, this);
    m_row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_signIn = new QPushButton(this);
    m_signIn->setDefault(true);
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        // Looked up at the time of the click, so it follows a server replaced through setServer. A
        // token service needs no browser round trip: the entry goes to askToken and signIn is not
        // called.
        if (const std::optional<CatalogEntry> entry = tokenEntry(m_server)) {
            if (m_askToken)
                m_askToken(*entry);
            return;
        }
        if (!m_servers)
            return;
        // Reports "no message" first, so an earlier result does not stand while the new attempt
        // runs.
        if (m_setMessage)
            m_setMessage(std::nullopt);
        // The result reaches the banner even when this row is gone by then.
        auto run = [](QPointer<SourcesAndServers> servers, QString id,
                      std::function<void(std::optional<QString>)> report) -> QCoro::Task<void> {
            // The model may be gone by the time the coroutine body starts, and a null pointer then
            // ends it without a report.
            if (!servers)
                co_return;
            auto signingIn = servers->signIn(id);
            const std::optional<QString> result = co_await std::move(signingIn);
            if (report)
                report(result);
        };
        // Everything the coroutine needs is passed by value and the lambda captures nothing, so
        // after the await it touches neither this row nor the lambda object. Letting go of the
        // task does not cancel a QCoro coroutine.
        auto task = run(m_servers, m_server.id, m_setMessage);
        Q_UNUSED(task);
    });
    m_row->addWidget(m_signIn, 0, Qt::AlignVCenter);
    m_use = new QCheckBox(this);
    m_use->setToolTip(useTip);
    m_use->setAccessibleName(useTip);
    // Fires on any change of the check mark, also one made in code, which is why refresh blocks
    // signals before setting it.
    connect(m_use, &QCheckBox::toggled, this, [this](bool on) {
        if (m_servers)
            m_servers->setServer(m_server.id, on);
    });
    m_row->addWidget(m_use, 0, Qt::AlignVCenter);
    m_more = new QToolButton(this);
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setText(QStringLiteral("⋯"));
    m_more->setToolButtonStyle(Qt::ToolButtonTextOnly);
    hideMenuArrow(m_more);
    m_more->setAccessibleName(QStringLiteral("More"));
    m_menu = new QMenu(m_more);
    m_more->setMenu(m_menu);
    m_row->addWidget(m_more, 0, Qt::AlignVCenter);
    // Has to come last: refresh uses the widgets created above without testing them for null.
    refresh();
}

void ServerRow::setServer(const MCPServer &server) {
    // An equal server leaves the row alone, which spares the menu and the labels a rebuild.
    if (server == m_server)
        return;
    // These are the parts that can change the logo. A mere change of status, as from Unknown to
    // Connected, keeps the existing LogoView.
    const bool newLogo = server.name != m_server.name || server.catalogID != m_server.catalogID ||
                         server.transport != m_server.transport;
    m_server = server;
    if (newLogo) {
        auto *logo = new LogoView(LogoKey::server(m_server), m_server.name, 28, this);
        // Swaps the logo in its place at the left of the row. The layout does not delete the old
        // widget, so that is done by hand.
        m_row->replaceWidget(m_logo, logo);
        delete m_logo;
        m_logo = logo;
    }
    refresh();
}

void ServerRow::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    refresh();
}

// Can be called at any time and brings the whole row in line with m_server and m_busy. Chip and
// tags are made again only if their text differs; the rest is simply set.
void ServerRow::refresh() {
    m_name->setText(m_server.name);
    const QString chip = chipText(m_server, m_showConnected);
    // Comparing the text is enough, since each status with a chip has its own wording, and colour
    // and symbol follow from the status.
    if (!m_chip || static_cast<Chip *>(m_chip)->text() != chip) {
        delete m_chip;
        m_chip = nullptr;
        if (!chip.isEmpty()) {
            m_chip = new Chip(chip, NamedColors::color(chipColor(m_server.status), palette()),
                              chipSymbol(m_server.status), this);
            // Position 1 lies between the name and the stretch, so the chip sits right after the
            // name.
            m_titleLine->insertWidget(1, m_chip);
        }
    }
    // The sizes are compared first because std::equal reads as many origins as there are tags.
    // Order counts too: the same origins in another order rebuild the tags.
    if (m_tags.size() != m_server.origins.size() ||
        !std::equal(m_tags.begin(), m_tags.end(), m_server.origins.begin(),
                    [](QWidget *tag, const QString &origin) { return static_cast<QLabel *>(tag)->text() == origin; })) {
        qDeleteAll(m_tags);
        m_tags.clear();
        const QColor ink = NamedColors::color(NamedColor::SecondaryLabel, palette());
        QColor ground = ink;
        ground.setAlphaF(0.14f * ink.alphaF() / std::max(0.01f, ink.alphaF()));
        for (const QString &origin : m_server.origins) {
            // A small capsule with the origin's text, whole.
            auto *tag = new QLabel(origin, this);
            tag->setTextFormat(Qt::PlainText);
            tag->setFont(TextStyles::caption2());
            tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 1px 5px; }")
                                   .arg(ink.name(QColor::HexArgb), ground.name(QColor::HexArgb)));
            tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            // The number of tags so far is the next free position before the detail line. Two
            // origins land at 0 and 1, and the detail moves to 2.
            m_tagLine->insertWidget(int(m_tags.size()), tag);
            m_tags.append(tag);
        }
    }
    m_detail->setText(detail(m_server));

    const bool needsSignIn = m_server.status == MCPServer::Status::NeedsSignIn;
    const bool token = tokenEntry(m_server).has_value();
    m_spinner->setVisible(m_busy);
    // A command has no browser sign-in, so it gets the button only when its catalog entry takes a
    // token. A command that needs sign-in without such an entry shows the chip but no button.
    // While busy, the spinner takes the button's place.
    m_signIn->setVisible(!m_busy && needsSignIn && (token || !isCommand(m_server)));
    m_signIn->setText(token ? QStringLiteral("Add token") : QStringLiteral("Sign in"));
    m_use->setVisible(m_server.status == MCPServer::Status::Connected);
    {
        // Without the blocker, setting the check mark would emit toggled and send the model's own
        // value back to it as if the user had clicked.
        const QSignalBlocker quiet(m_use);
        m_use->setChecked(m_server.enabled);
    }
    rebuildMenu();
    update();
}

// Runs on every refresh, because the entries depend on origins, status of the switch and
// transport. clear deletes the actions the menu owns, and their connections go with them.
void ServerRow::rebuildMenu() {
    m_menu->clear();
    QAction *check = m_menu->addAction(QStringLiteral("Check again"));
    // A switched-off command is not started by a check: nothing to check.
    check->setEnabled(!neverChecked(m_server));
    connect(check, &QAction::triggered, this, [this] {
        if (!m_servers)
            return;
        auto task = m_servers->checkServers({m_server});
        Q_UNUSED(task);
    });
    // One matching origin is enough, whatever else is listed. Origins "Catalog" and "Cursor"
    // together give Remove and no Use entry, because the branch returns early.
    const bool ours = m_server.origins.contains(QStringLiteral("Catalog")) ||
                      m_server.origins.contains(QStringLiteral("Custom"));
    if (ours) {
        QAction *remove = m_menu->addAction(QStringLiteral("Remove"));
        connect(remove, &QAction::triggered, this, [this] {
            if (m_servers)
                m_servers->removeServer(m_server.id);
        });
        return;
    }
    // Found in another application's configuration: switched, never removed here.
    QAction *use = m_menu->addAction(m_server.enabled ? QStringLiteral("Don't use") : QStringLiteral("Use"));
    connect(use, &QAction::triggered, this, [this] {
        // Reads the switch when clicked rather than when the menu was built. Both agree, since
        // each new m_server leads to a rebuilt menu.
        if (m_servers)
            m_servers->setServer(m_server.id, !m_server.enabled);
    });
}

QString ServerRow::shownChip() const { return m_chip ? static_cast<Chip *>(m_chip)->text() : QString(); }
QString ServerRow::shownDetail() const { return m_detail->text(); }
// isHidden looks at the spinner's own flag, so the answer is right even while the window itself is
// not on screen; isVisible would be false there.
bool ServerRow::busyShown() const { return !m_spinner->isHidden(); }

void ServerRow::paintEvent(QPaintEvent *) { paintRowGround(this); }

// Call it only from the widget's paintEvent, because Qt does not allow a QPainter on a widget
// outside of it.
void paintRowGround(QWidget *widget) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), 10, 10);
    // White on a dark palette and black on a light one, at 3.5 percent, so the ground stands out
    // slightly from either background.
    QColor ink = NamedColors::isDark(widget->palette()) ? Qt::white : Qt::black;
    ink.setAlphaF(0.035f);
    painter.fillPath(path, ink);
}

} // namespace doduvadiv::app
