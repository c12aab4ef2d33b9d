#pragma once
// A real app model for the Ask screen: private root, manual clock, the real
// OpenAI-compatible client on a loopback server that answers every question
// with `answer`, and a user named Ada.

#include "model/navigation/MainNavigation.h"
#include "screens/ask/ChatView.h"

#include "base/JSON.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"

#include <QLocale>
#include <QTest>
#include <ctime>

namespace doduvadiv::test {

struct AskRig : AfterCallRig {
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    MainNavigation nav;
    QString answer = QStringLiteral("The launch is in May.");
    std::unique_ptr<app::ChatView> view;

    AskRig() : AfterCallRig(now) {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        llm.setHandler([this](const ReceivedRequest &) { return chatCompletionsReply(answer); });
    }
    ~AskRig() { view.reset(); }

    AppModel &seeded() {
        AppModel &m = build();
        UserProfile profile = m.data()->profile();
        profile.name = QStringLiteral("  Ada   Lovelace ");
        m.data()->setProfile(profile);
        return m;
    }
    app::ChatView &show(int width = 1000, int height = 760) {
        view = std::make_unique<app::ChatView>(*model, nav);
        view->resize(width, height);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("the Ask screen was not shown");
        return *view;
    }

    static MeetingRecord meeting(const QString &title, const QDateTime &start) {
        MeetingRecord m;
        m.id = JSON::newUUID();
        m.title = title;
        m.app = QStringLiteral("zoom");
        m.startedAt = start;
        m.endedAt = start.addSecs(1800);
        m.transcript.push_back(MeetingRecord::Line::of(1, title + QStringLiteral(" talk"), std::nullopt, std::nullopt));
        return m;
    }
    static ChatLine line(ChatLine::Role role, const QString &text, const QDateTime &date = now) {
        return ChatLine(JSON::newUUID(), role, text, date, std::nullopt);
    }
    // Files a conversation of one question and answer, its last line at `date`.
    void fileChat(const QString &question, const QDateTime &date) {
        AskChat *chat = model->askChat();
        chat->setChat({line(ChatLine::Role::User, question, date), line(ChatLine::Role::Assistant, "ok", date)});
        chat->keepCurrentChat();
        chat->setChat({});
    }
};

} // namespace doduvadiv::test
