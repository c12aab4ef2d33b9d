#pragma once

#include <QStringList>

namespace doduvadiv {

// The spoken languages a meeting can be transcribed in, in the order the
// meeting-language picker offers them.
namespace MeetingLanguage {
inline const QStringList &locales() {
    static const QStringList list{
        QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("es-ES"), QStringLiteral("es-MX"),
        QStringLiteral("fr-FR"), QStringLiteral("de-DE"), QStringLiteral("it-IT"), QStringLiteral("pt-BR"),
        QStringLiteral("nl-NL"), QStringLiteral("pl-PL"), QStringLiteral("tr-TR"), QStringLiteral("ru-RU"),
        QStringLiteral("uk-UA"), QStringLiteral("ar-SA"), QStringLiteral("hi-IN"), QStringLiteral("ja-JP"),
        QStringLiteral("ko-KR"), QStringLiteral("zh-CN"), QStringLiteral("zh-TW")};
    return list;
}
} // namespace MeetingLanguage

} // namespace doduvadiv
