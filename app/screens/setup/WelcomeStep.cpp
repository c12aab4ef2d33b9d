/*
 * Builds setup's opening page as one column: the application icon, the step header, a list of
 * points with symbols, and the consent toggles. Everything is laid out once in the constructor.
 * Only the toggles depend on the model, through its telemetry service, and the page keeps no
 * reference to the model itself.
 */
#include "screens/setup/WelcomeStep.h"

#include "model/AppModel.h"
#include "widgets/CountMeToggle.h"
#include "widgets/ShareUsageToggle.h"
#include "widgets/SetupParts.h"
#include "screens/setup/StepHeader.h"
#include "telemetry/Analytics.h"
#include "telemetry/TelemetrySink.h"
#include "telemetry/UsageCount.h"
#include "widgets/TextStyles.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The first letter in upper case, the way a sentence starts.
QString sentence(const QString &text) { return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1); }
} // namespace

// The list is made on the first call and lives until the program ends, so the returned reference
// stays valid. Its order is the order on the page.
const QList<QPair<QString, QString>> &WelcomeStep::lines() {
    static const QList<QPair<QString, QString>> all = {
        {QStringLiteral("key"), sentence(QStringLiteral("connect the AI you already use: OpenAI, Gemini, Anthropic, "
                                                        "OpenRouter, Ollama, Cursor or Claude Code"))},
        {QStringLiteral("point.3.connected.trianglepath.dotted"),
         QStringLiteral("Pick the sources it may search, such as wikis, tickets and chat")},
        {QStringLiteral("person"), QStringLiteral("Tell it your role so hints match what you already know")},
        {QStringLiteral("brain"), QStringLiteral("Optionally add mirn, the memory your other AI tools share, for more "
                                                 "memory and faster answers")},
        {QStringLiteral("waveform"), QStringLiteral("Allow system audio. Transcription runs on your computer")},
    };
    return all;
}

WelcomeStep::WelcomeStep(AppModel &model, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("appIcon"));
    // The screen's pixel ratio is passed along to keep the icon sharp: at a ratio of 2 the icon is
    // asked for 168 by 168 device pixels and still takes up 84 by 84.
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(84, 84), devicePixelRatioF()));
    // The label keeps this size even when the pixmap is smaller or empty, so the header below does
    // not move up.
    icon->setFixedSize(84, 84);
    column->addWidget(icon);
    column->addWidget(new StepHeader(title, subtitle, this));
    auto *list = new QVBoxLayout;
    list->setSpacing(12);
    for (const auto &[symbol, text] : lines())
        list->addWidget(SetupParts::symbolLabel(symbol, text, TextStyles::body(), this));
    column->addLayout(list);
    // Both consents are asked up front; a program built without telemetry has neither.
    TelemetrySink *telemetry = model.services().telemetry.get();
    auto *consents = new QVBoxLayout;
    consents->setSpacing(8);
    // The pointer is null both without telemetry and when telemetry has no usage count; either way
    // the toggle is left out. The next toggle is decided on its own, so one can appear without the
    // other.
    if (UsageCount *usage = telemetry ? telemetry->usageCount() : nullptr)
        consents->addWidget(new CountMeToggle(*usage, this));
    if (Analytics *analytics = telemetry ? telemetry->analytics() : nullptr)
        consents->addWidget(new ShareUsageToggle(*analytics, this));
    column->addLayout(consents);
    // Takes up the spare height, so the content stays at the top.
    column->addStretch(1);
}

} // namespace doduvadiv::app
