/*
 * Builds the tray menu afresh from one app model, so its texts, checks and choice of items are
 * those of the moment of filling. TrayIcon calls fill() as the menu opens, and again while it is
 * open if the meeting's state changes. Actions are connected with the model as context, so a
 * connection ends with its model and cannot run against a deleted one. The "Test" items first ask
 * for a file, through the caller's picker or the standard dialog, and then hand it to the model's
 * replays.
 */
#include "tray/MenuContent.h"

#include "model/AppModel.h"
#include "model/devmodes/Replays.h"
#include "model/settings/AppSettings.h"
#include "model/settings/AppVersion.h"
#include "model/settings/Feedback.h"
#include "model/settings/SupportAddresses.h"
#include "telemetry/AppUpdater.h"
#include "widgets/UpdateCheckDialog.h"


#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>

namespace doduvadiv::app {

namespace {
// Menu texts are shown as written: "&" would otherwise mark a mnemonic.
QString shown(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
QAction *item(QMenu *menu, const QString &text) { return menu->addAction(shown(text)); }
// A disabled item serves as a line of text, for the status and the version.
void plain(QMenu *menu, const QString &text) { item(menu, text)->setEnabled(false); }
} // namespace

// Qt returns an empty string when the dialog is cancelled, which becomes nullopt here, so callers
// never see an empty path.
std::optional<QString> MenuContent::pickWithDialog(FileKind kind) {
    const QString filter = kind == FileKind::PlainText
                               ? QObject::tr("Plain text (*.txt *.text)")
                               : QObject::tr("Audio (*.wav *.mp3 *.m4a *.flac *.ogg *.oga *.opus *.aif *.aiff)");
    const QString file = QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
    return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
}

// Without a model the menu is left empty, as the old items are removed before the check.
void MenuContent::fill(QMenu *menu, AppModel *model, Picker pick) {
    menu->clear();
    // clear() leaves submenus to their parent: the last filling's "Test" goes with it.
    qDeleteAll(menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    if (!model)
        return;
    // Only the "Test" handlers need this guard, since they go on after a dialog. The other
    // handlers use the plain pointer, as they are not called once the model is gone.
    QPointer<AppModel> guarded(model);
    plain(menu, model->live()->status());
    menu->addSeparator();
    // The choice holds for this filling only: when a meeting starts or stops under an open menu,
    // another fill() has to swap the item.
    if (model->live()->isActive()) {
        QObject::connect(item(menu, QStringLiteral("Stop and save meeting")), &QAction::triggered, model,
                         [model] { model->live()->stop(QStringLiteral("Stopped manually"), false, true); });
    } else {
        QObject::connect(item(menu, QStringLiteral("Start listening now")), &QAction::triggered, model,
                         [model] { model->live()->startLive(QStringLiteral("manual")); });
    }
    QObject::connect(item(menu, QStringLiteral("Show hints panel")), &QAction::triggered, model, [model] {
        // The setting is cleared before show(), so whatever reads it while the panel appears finds
        // it off.
        AppSettings::setPanelMinimized(false);
        model->panel().show();
    });
    if (model->replays()->canPlaySample())
        QObject::connect(item(menu, QStringLiteral("Try a Sample Meeting")), &QAction::triggered, model,
                         [model] { model->replays()->playSample(); });
    QObject::connect(item(menu, QStringLiteral("Meetings & settings…")), &QAction::triggered, model,
                     [model] { model->mainWindow().show(std::nullopt); });
    QAction *autoDetect = item(menu, QStringLiteral("Start automatically in meetings"));
    autoDetect->setCheckable(true);
    // The check is set before toggled is connected; the other way round, filling the menu would
    // write the setting back to the model. The same order holds for the answer mode below.
    autoDetect->setChecked(model->settings()->autoDetect());
    QObject::connect(autoDetect, &QAction::toggled, model, [model](bool on) { model->settings()->setAutoDetect(on); });
    QAction *answerMode = item(menu, QStringLiteral("Answer mode"));
    answerMode->setCheckable(true);
    answerMode->setChecked(model->settings()->answerMode());
    QObject::connect(answerMode, &QAction::toggled, model, [model](bool on) { model->settings()->setAnswerMode(on); });
    menu->addSeparator();
    // The app comes forward first, so the dialog opens in front of what the user was doing.
    // The dialog runs its own loop: the model may be gone when it closes.
    auto choose = [guarded, pick](FileKind kind) -> std::optional<QString> {
        // The model is still alive here, because the action fired with it as context. Only the
        // picker below can outlast it.
        guarded->services().activate();
        const std::optional<QString> file = pick ? pick(kind) : pickWithDialog(kind);
        // A file picked after the model went is dropped. Both callers use guarded only when they
        // got a file, so this check covers them too.
        return guarded ? file : std::nullopt;
    };
    // The submenu is a direct child of the menu, which is how the next fill() finds and deletes
    // it.
    QMenu *test = menu->addMenu(shown(QStringLiteral("Test")));
    QObject::connect(item(test, QStringLiteral("Replay a transcript…")), &QAction::triggered, model, [guarded, choose] {
        if (const std::optional<QString> file = choose(FileKind::PlainText))
            guarded->replays()->replay(*file, Replays::defaultSpeed, false);
    });
    QObject::connect(item(test, QStringLiteral("Transcribe an audio file…")), &QAction::triggered, model,
                     [guarded, choose] {
                         if (const std::optional<QString> file = choose(FileKind::Audio))
                             guarded->replays()->replay(*file);
                     });
    menu->addSeparator();
    plain(menu, AppVersion::label(model->services().demo));
    // Only the installed copy looks for updates.
    AppUpdater *updater = model->services().telemetry ? model->services().telemetry->updater() : nullptr;
    if (updater && AppVersion::isInstalledCopy())
        QObject::connect(item(menu, QStringLiteral("Check for Updates…")), &QAction::triggered, model,
                         [updater] { UpdateCheckDialog::open(updater->controller()); });
    QObject::connect(item(menu, QStringLiteral("Send Feedback…")), &QAction::triggered, model,
                     [model] { Feedback::compose(model->services().openURL); });
    // Ends the event loop outright: quit() would first ask each window to
    // close, and the main window only hides, which can cancel the quit.
    QObject::connect(item(menu, QStringLiteral("Quit Doduvadiv")), &QAction::triggered, model,
                     [] { QCoreApplication::exit(0); });
    // This comes last so that it reaches every item added above. The list holds the menu's own
    // actions and those of "Test"; another submenu would have to be added to it.
    for (QAction *action : menu->actions() + test->actions())
        action->setShortcut({});
}

} // namespace doduvadiv::app
