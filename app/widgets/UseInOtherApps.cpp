/*
 * Offers one button per supported application, which registers this program there through
 * MCPInstall, and a button that copies the settings for others. A click stores the application's
 * id in m_working, starts a coroutine and, when that ends, records success in m_added or shows the
 * failure. showState derives the buttons and the busy indicator from those two members, so it has
 * to be called after either changes.
 */
#include "widgets/UseInOtherApps.h"

#include "widgets/SettingsForm.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/FlowLayout.h"

#include "mcpserver/MCPInstall.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef DODUVADIV_INSTALL_PREFIX
// Used when the build defines no prefix of its own.
#define DODUVADIV_INSTALL_PREFIX "/usr/local"
#endif

namespace doduvadiv::app {

// Tries the installed layout first, then a shared bin directory, then the built-in prefix. For
// example, from /opt/d/libexec/doduvadiv the first candidate is /opt/d/bin/doduvadiv. The last
// fallback is returned without checking that the file exists.
QString UseInOtherApps::commandPath() {
    // The desktop process is <prefix>/libexec/doduvadiv/doduvadiv-app; the
    // entry program, which starts the MCP server without the desktop libraries, is <prefix>/bin/doduvadiv.
    const QString dir = QCoreApplication::applicationDirPath();
    if (!dir.isEmpty()) {
        const QFileInfo entry(QDir(dir).filePath(QStringLiteral("../../bin/doduvadiv")));
        // The canonical form drops the ../.. and resolves symbolic links, giving other
        // applications a plain absolute path.
        if (entry.isFile() && entry.isExecutable())
            return entry.canonicalFilePath();
        const QFileInfo beside(QDir(dir).filePath(QStringLiteral("doduvadiv")));
        // The directory name matters: a file called doduvadiv next to the process counts as the
        // entry program only inside bin.
        if (QFileInfo(dir).fileName() == QLatin1String("bin") && beside.isFile() && beside.isExecutable())
            return beside.canonicalFilePath();
    }
    return QStringLiteral(DODUVADIV_INSTALL_PREFIX "/bin/doduvadiv");
}

UseInOtherApps::UseInOtherApps(ProcessRunner runner, QWidget *parent) : QWidget(parent), m_runner(std::move(runner)) {
    // Existing registrations are read once, here; later the set grows only through successful
    // clicks.
    for (MCPInstall::App app : MCPInstall::allCases)
        if (MCPInstall::isAdded(app))
            m_added.insert(MCPInstall::id(app));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(helpText(intro, this));
    // The buttons wrap onto a second line in a narrow window.
    auto *buttons = new QWidget(this);
    auto *row = new FlowLayout(buttons, 8);
    row->setContentsMargins(0, 0, 0, 0);
    for (MCPInstall::App app : MCPInstall::allCases) {
        const QString id = MCPInstall::id(app);
        auto *button = new QPushButton(this);
        // The object name doubles as the key by which showState looks the button up in m_added.
        button->setObjectName(id);
        connect(button, &QPushButton::clicked, this, [this, app, id] {
            // Set before showState, which then disables all the buttons, so a second registration
            // cannot be started by a click while one is running.
            m_working = id;
            showState();
            // The lambda captures nothing and takes everything as parameters: a coroutine copies
            // its parameters into its frame, whereas captures would die with the lambda object
            // when the click handler returns, while the coroutine may still be waiting.
            auto run = [](QPointer<UseInOtherApps> self, MCPInstall::App app, QString id,
                          ProcessRunner runner) -> QCoro::Task<void> {
                auto adding = MCPInstall::add(app, commandPath(), runner);
                const std::optional<QString> failure = co_await std::move(adding);
                // The widget may have been destroyed during the wait, so this comes before any use
                // of its members.
                if (!self)
                    co_return;
                if (failure) {
                    self->m_message->setText(*failure);
                } else {
                    self->m_added.insert(id);
                    self->m_message->setText(QStringLiteral("Added to ") + id +
                                             QStringLiteral(". Restart it to see Doduvadiv's tools."));
                }
                self->m_message->show();
                // Cleared before showState, which enables the buttons again only when no id is
                // set.
                self->m_working.reset();
                self->showState();
            };
            // Dropping the task does not cancel the coroutine; it carries on to its end by itself.
            auto task = run(QPointer<UseInOtherApps>(this), app, id, m_runner);
            Q_UNUSED(task);
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    m_busy = new BusyIndicator(12, buttons);
    row->addWidget(m_busy);
    column->addWidget(buttons);
    m_message = toneText(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, true, this);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    column->addWidget(m_message);
    auto *footer = new QHBoxLayout;
    // Word joiners keep the option on one line: broken after its dashes it
    // would read as two words.
    footer->addWidget(toneText(QStringLiteral("Other apps: add a stdio MCP server that runs Doduvadiv with "
                                              "-\u2060-\u2060mcp."),
                               TextStyles::caption(), NamedColor::SecondaryLabel, true, this),
                      1);
    m_copy = new QPushButton(QStringLiteral("Copy settings"), this);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // The path is worked out at the click, just as it is for the buttons above.
        clipboard->setText(MCPInstall::snippet(commandPath()));
        m_message->setText(QStringLiteral("Copied the settings for mcpServers."));
        m_message->show();
    });
    footer->addWidget(m_copy, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    // Gives the buttons their first captions and icons. It must follow the creation of m_busy,
    // which it shows or hides.
    showState();
}

void UseInOtherApps::showState() {
    const QColor ink = NamedColors::color(NamedColor::Label, palette());
    for (QPushButton *button : std::as_const(m_buttons)) {
        const QString id = button->objectName();
        const bool added = m_added.contains(id);
        button->setText(added ? id + QStringLiteral(" ✓") : QStringLiteral("Add to ") + id);
        button->setIcon(Symbols::icon(added ? QStringLiteral("checkmark.circle") : QStringLiteral("plus.circle"), ink));
        button->setToolTip(added ? QStringLiteral("Already added; click to update the path")
                                 : QStringLiteral("Adds Doduvadiv to ") + id + QStringLiteral("'s MCP servers"));
        // An application already added stays clickable, so that its path can be updated.
        button->setEnabled(!m_working);
    }
    m_busy->setVisible(m_working.has_value());
}

} // namespace doduvadiv::app
