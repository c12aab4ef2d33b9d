/*
 * Turns a hint, and its meeting when there is one, into a fix request, a translation request or
 * clipboard text. fill wires the same three functions to menu entries, so a click and a direct
 * call take the same path. Requests get a fresh id and go to the shared TextActions.
 */
#include "richtext/HintMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QUuid>

namespace doduvadiv::app::HintMenu {

QString hintText(const Hint &hint) { return hint.term + QStringLiteral(": ") + hint.explanation; }

void fix(const Hint &hint, const std::optional<MeetingRecord> &meeting, TextActions::Origin origin) {
    TextActions::Fix request;
    request.id = QUuid::createUuid();
    request.selection = hint.term;
    // Without a meeting there is no context to quote, so the term serves as its own sentence.
    request.sentence = meeting ? meeting->context(hint, 45) : hint.term;
    if (meeting) {
        // QUuid is null for text it can't parse; meetingID then stays unset, while the title is
        // still passed on.
        const QUuid id(meeting->id);
        if (!id.isNull())
            request.meetingID = id;
        request.meetingTitle = meeting->displayTitle();
    }
    request.origin = origin;
    TextActions::shared().setFix(request);
}

void copy(const Hint &hint) { QApplication::clipboard()->setText(hintText(hint)); }

void translate(const Hint &hint, const QString &language, TextActions::Origin origin) {
    TextActions::shared().setTranslation(TextActions::Translation{QUuid::createUuid(), hintText(hint), language, origin});
}

void fill(QMenu *menu, const Hint &hint, const std::optional<MeetingRecord> &meeting, TextActions::Origin origin) {
    // The term is shown whole; '&' would turn into a keyboard accelerator.
    QString term = hint.term;
    term.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The entries fire after fill has returned, so the lambdas hold copies of the hint, meeting
    // and origin instead of references.
    QObject::connect(menu->addAction(QStringLiteral("Fix “") + term + QStringLiteral("”…")), &QAction::triggered, menu,
                     [hint, meeting, origin] { fix(hint, meeting, origin); });
    QObject::connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, menu, [hint] { copy(hint); });
    QMenu *translateMenu = menu->addMenu(QStringLiteral("Translate"));
    for (const QString &language : TextActions::languages())
        QObject::connect(translateMenu->addAction(language), &QAction::triggered, menu,
                         [hint, language, origin] { translate(hint, language, origin); });
}

} // namespace doduvadiv::app::HintMenu
