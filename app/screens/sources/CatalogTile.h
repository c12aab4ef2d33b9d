#pragma once

#include "mcp/CatalogEntry.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace doduvadiv::app {

class BusyIndicator;

// One service of the catalog that is not connected yet: logo, name, blurb and
// the one control that starts connecting it. Keeps no state. Main thread.
class CatalogTile : public QWidget {
    Q_OBJECT
public:
    static inline const QString viaClaudeTip =
        QStringLiteral("Already connected in Claude; hints reach it through Claude Code. No token needed.");

    CatalogTile(CatalogEntry entry, bool busy, bool viaClaude, std::function<void()> action, QWidget *parent = nullptr);

    // The button's title and the tile's tooltip, by how the service signs in.
    static QString label(const CatalogEntry &entry);
    static QString help(const CatalogEntry &entry);

    const CatalogEntry &entry() const { return m_entry; }
    void setState(bool busy, bool viaClaude);
    QPushButton *button() const { return m_button; }
    // "busy", "via claude" or "button".
    QString shownEnd() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CatalogEntry m_entry;
    BusyIndicator *m_spinner;
    QWidget *m_via;
    QPushButton *m_button;
};

} // namespace doduvadiv::app
