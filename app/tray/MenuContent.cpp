#include "tray/MenuContent.h"

#include "model/AppModel.h"
#include "model/AppVersion.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QMenu>
#include <QUrlQuery>

namespace doduvadiv::app {

namespace {
void plain(QMenu *menu, const QString &text) { menu->addAction(text)->setEnabled(false); }
} // namespace

QUrl MenuContent::feedbackURL() {
    QUrl url(QStringLiteral("mailto:") + supportAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), AppVersion::feedbackSubject());
    url.setQuery(query);
    return url;
}

void MenuContent::fill(QMenu *menu, AppModel *model) {
    menu->clear();
    if (!model)
        return;
    QPointer<AppModel> guarded(model);
    plain(menu, model->status());
    menu->addSeparator();
    if (model->isActive()) {
        QObject::connect(menu->addAction(QStringLiteral("Stop and save meeting")), &QAction::triggered, model,
                         [model] { model->stop(QStringLiteral("Stopped manually"), false, true); });
    } else {
        QObject::connect(menu->addAction(QStringLiteral("Start listening now")), &QAction::triggered, model,
                         [model] { model->startLive(QStringLiteral("manual")); });
    }
    QObject::connect(menu->addAction(QStringLiteral("Show hints panel")), &QAction::triggered, model, [model] {
        Settings::setValue(QStringLiteral("panelMinimized"), false);
        model->panel().show();
    });
    QObject::connect(menu->addAction(QStringLiteral("Meetings & settings…")), &QAction::triggered, model,
                     [model] { model->mainWindow().show(std::nullopt); });
    QAction *autoDetect = menu->addAction(QStringLiteral("Start automatically in meetings"));
    autoDetect->setCheckable(true);
    autoDetect->setChecked(model->settings()->autoDetect());
    QObject::connect(autoDetect, &QAction::toggled, model, [model](bool on) { model->settings()->setAutoDetect(on); });
    QAction *answerMode = menu->addAction(QStringLiteral("Answer mode"));
    answerMode->setCheckable(true);
    answerMode->setChecked(model->settings()->answerMode());
    QObject::connect(answerMode, &QAction::toggled, model, [model](bool on) { model->settings()->setAnswerMode(on); });
    menu->addSeparator();
    plain(menu, AppVersion::label());
    QObject::connect(menu->addAction(QStringLiteral("Send Feedback…")), &QAction::triggered, model,
                     [model] { model->services().openURL(feedbackURL()); });
    QObject::connect(menu->addAction(QStringLiteral("Quit Doduvadiv")), &QAction::triggered, model,
                     [] { QCoreApplication::quit(); });
    for (QAction *action : menu->actions())
        action->setShortcut({});
}

} // namespace doduvadiv::app
