#pragma once

#include "base/AppPaths.h"
#include "calendar/CalendarService.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class AppModel;

// The one holder of the current app model, for the whole application, and
// of which local workspace is open: it starts on the one the settings name,
// and a switch retires the model, swaps the settings snapshots, builds a new
// model on the other workspace's folder and hands it the main window.
// Main thread.
class AppHost : public QObject {
    Q_OBJECT

public:
    // Builds an app model on a workspace's folder (the application passes the real services).
    using ModelFactory = std::function<AppModel *(const DataFolder &folder)>;
    // Moves the old model's main window to the new model's controller.
    using Adopt = std::function<void(AppModel &from, AppModel &to)>;

    static inline const QString refusal = QStringLiteral("Stop the meeting first, then switch workspace.");

    explicit AppHost(ModelFactory factory, Adopt adopt = {}, QObject *parent = nullptr);
    ~AppHost() override;

    // The host of the running application; empty while the first model starts.
    static AppHost *shared();

    AppModel *model() const;
    // The workspace the current model was built on (none: the first one).
    const std::optional<QString> &workspace() const { return m_workspace; }

    // The one calendar reader of the process, over the desktop's calendar
    // store, reading the local workspaces as they are at each call. Every
    // model the host builds gets this one (its change callback is registered
    // once per process). The host's reference outlives every model.
    static std::shared_ptr<CalendarService> makeCalendar(std::shared_ptr<CalendarStore> store);
    const std::shared_ptr<CalendarService> &calendar() const { return m_calendar; }
    void setCalendar(std::shared_ptr<CalendarService> calendar) { m_calendar = std::move(calendar); }
    // Replaces the model (owned by the host from now on); the same one changes nothing.
    void setModel(AppModel *model);

    // Nil (none) is the first workspace. Absent on success or when there was
    // nothing to do; otherwise the text to show.
    std::optional<QString> switchTo(const std::optional<QString> &id);
    std::optional<QString> addWorkspace();

Q_SIGNALS:
    void modelChanged(doduvadiv::AppModel *model);

private:
    // Builds the model of a workspace on its folder.
    AppModel *build(const std::optional<QString> &workspace);

    ModelFactory m_factory;
    Adopt m_adopt;
    std::optional<QString> m_workspace;
    QPointer<AppModel> m_model;
    std::shared_ptr<CalendarService> m_calendar;
};

} // namespace doduvadiv
