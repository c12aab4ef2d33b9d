#include "host/AppHost.h"

#include "model/AppModel.h"
#include "model/workspace/LocalWorkspaces.h"

#include "base/AppPaths.h"
#include "base/Settings.h"

namespace doduvadiv {

namespace {
QPointer<AppHost> &sharedHost() {
    static QPointer<AppHost> host;
    return host;
}
} // namespace

AppHost::AppHost(ModelFactory factory, Adopt adopt, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_adopt(std::move(adopt)),
      m_workspace(AppPaths::savedWorkspace()) {
    m_model = build(m_workspace);
    if (m_model)
        m_model->setParent(this);
    // Only once the first model has started.
    sharedHost() = this;
}

AppHost::~AppHost() {
    // The models go before the calendar they share: releasing the desktop's
    // calendar store turns the event loop, and a reply or timer run then must
    // not find a model with half its parts deleted.
    qDeleteAll(findChildren<AppModel *>(Qt::FindDirectChildrenOnly));
}

AppHost *AppHost::shared() { return sharedHost().data(); }

AppModel *AppHost::build(const std::optional<QString> &workspace) { return m_factory(AppPaths::dataFolder(workspace)); }

std::shared_ptr<CalendarService> AppHost::makeCalendar(std::shared_ptr<CalendarStore> store) {
    return std::make_shared<CalendarService>(CalendarService::Services{
        .store = std::move(store),
        .clock = {},
        .workspaces =
            [] {
                std::vector<UpcomingMeeting::WorkspaceAddress> out;
                for (const LocalWorkspace &w : LocalWorkspaces::all())
                    out.push_back({w.id, w.email.value_or(QString())});
                return out;
            },
        .activeWorkspace = [] { return LocalWorkspaces::active().id; },
    });
}

AppModel *AppHost::model() const { return m_model; }

void AppHost::setModel(AppModel *model) {
    if (model == m_model)
        return;
    if (model)
        model->setParent(this);
    m_model = model;
    Q_EMIT modelChanged(model);
}

std::optional<QString> AppHost::switchTo(const std::optional<QString> &requested) {
    std::optional<QString> id = requested;
    if (id && id->isEmpty())
        id.reset();
    // An identifier becomes a folder name: anything else is not a workspace.
    if (id && !LocalWorkspaces::isValidID(*id))
        return std::nullopt;
    // Already there.
    if (id == m_workspace)
        return std::nullopt;
    // Never under a live meeting.
    if (m_model && m_model->live()->isActive())
        return refusal;
    QPointer<AppModel> old = m_model;
    if (old)
        old->log().write(QStringLiteral("workspace: switching to ") +
                         (id ? *id : QStringLiteral("the first workspace")));
    if (old)
        old->retire();
    LocalWorkspaces::saveSettings(m_workspace);
    m_workspace = id;
    if (id)
        Settings::setValue(LocalWorkspaces::activeKey, *id);
    else
        Settings::remove(LocalWorkspaces::activeKey);
    LocalWorkspaces::loadSettings(id);
    AppModel *fresh = build(id);
    if (old && fresh && m_adopt)
        m_adopt(*old, *fresh);
    setModel(fresh);
    if (old)
        old->deleteLater();
    return std::nullopt;
}

std::optional<QString> AppHost::addWorkspace() {
    if (m_model && m_model->live()->isActive())
        return refusal;
    const LocalWorkspace entry = LocalWorkspaces::add();
    return switchTo(entry.id);
}

} // namespace doduvadiv
