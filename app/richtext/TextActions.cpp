/*
 * Keeps the one pending fix and the one pending translation request of the process, runs
 * translations through the app model, and picks a default target language. Each setter stores its
 * value before it signals, so a slot that reads the shared instance sees the new state. The
 * language list also decides whether a stored choice still counts.
 */
#include "richtext/TextActions.h"

#include "base/Error.h"
#include "model/settings/AppSettings.h"

#include <QLocale>

namespace doduvadiv::app {

QCoro::Task<TextActions::TranslationOutcome> TextActions::settledTranslation(QString text, QString language) {
    const TextActions &actions = shared();
    // Both checks are needed: the model pointer empties itself when the model is destroyed, but
    // the callbacks stay set.
    if (!actions.model() || !actions.access().translation)
        co_return TranslationOutcome{std::nullopt, tr("Doduvadiv isn't ready yet.")};
    try {
        // A failure inside the awaited task is rethrown here, so the await has to stay within the
        // try to become error text.
        QString translation = co_await actions.access().translation(std::move(text), std::move(language));
        co_return TranslationOutcome{std::move(translation), {}};
    } catch (const std::exception &e) {
        co_return TranslationOutcome{std::nullopt, describe(e)};
    }
}

const QStringList &TextActions::languages() {
    static const QStringList list{
        QStringLiteral("English"),  QStringLiteral("Spanish"),  QStringLiteral("French"),
        QStringLiteral("German"),   QStringLiteral("Portuguese"), QStringLiteral("Italian"),
        QStringLiteral("Dutch"),    QStringLiteral("Polish"),   QStringLiteral("Turkish"),
        QStringLiteral("Russian"),  QStringLiteral("Ukrainian"), QStringLiteral("Serbian"),
        QStringLiteral("Croatian"), QStringLiteral("Arabic"),   QStringLiteral("Hindi"),
        QStringLiteral("Japanese"), QStringLiteral("Korean"),   QStringLiteral("Chinese (Simplified)"),
        QStringLiteral("Chinese (Traditional)"),
    };
    return list;
}

TextActions &TextActions::shared() {
    static TextActions *instance = new TextActions; // lives as long as the process
    return *instance;
}

void TextActions::setFix(std::optional<Fix> fix) {
    m_fix = std::move(fix);
    // Emitted even if the value is unchanged or cleared.
    Q_EMIT fixChanged();
}

void TextActions::setTranslation(std::optional<Translation> translation) {
    m_translation = std::move(translation);
    Q_EMIT translationChanged();
}

QString TranslateDefaults::language() { return language(QLocale().name()); }

QString TranslateDefaults::language(const QString &appLanguageCode) {
    if (const auto stored = AppSettings::translateLanguage();
        stored && TextActions::languages().contains(*stored))
        return *stored;
    if (appLanguageCode.startsWith(QStringLiteral("en")))
        return QStringLiteral("Spanish");
    const QLocale locale(appLanguageCode);
    // An unrecognised code gives the C locale; the raw code then stands in as the name. "de_AT"
    // becomes "German" and is found below, while Swedish is not listed and ends as English.
    QString name = locale.language() == QLocale::C ? appLanguageCode : QLocale::languageToString(locale.language());
    for (const QString &language : TextActions::languages()) {
        if (name.startsWith(language))
            return language;
    }
    return QStringLiteral("English");
}

} // namespace doduvadiv::app
