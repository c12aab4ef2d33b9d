#include "mcp/MCPServer.h"

#include "base/Text.h"

namespace doduvadiv {

QString MCPServer::connectorName(const QString &name, const QString &id) {
    QStringList pieces;
    QString current;
    for (const QString &character : Text::characters(name.toLower())) {
        const QChar first = character.at(0);
        const bool wordCharacter = first.isLetterOrNumber() ||
                                   (first.isHighSurrogate() && character.size() > 1 &&
                                    QChar::isLetterOrNumber(QChar::surrogateToUcs4(first, character.at(1))));
        if (wordCharacter) {
            current += character;
        } else if (!current.isEmpty()) {
            pieces.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    if (pieces.isEmpty())
        return QStringLiteral("server-") + id.left(8).toLower();
    return pieces.join(u'-');
}

} // namespace doduvadiv
