#pragma once

#include "model/meetings/MeetingRules.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <optional>

class QMenu;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Small pieces the meeting screens share. Main thread.
namespace MeetingParts {

QColor tint(MeetingRules::Tint tint, const QPalette &palette);
// A symbol and a plain text side by side, in `color` (none: secondary).
QWidget *label(const QString &symbol, const QString &text, std::optional<QColor> color, const QFont &font,
               QWidget *parent = nullptr);
// A box tinted with the accent colour at 8 %, rounded by `radius` (banners, offers).
class TintedBox : public QWidget {
public:
    explicit TintedBox(qreal radius, QWidget *parent = nullptr) : QWidget(parent), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

// A name shown on a button or menu entry: "&" is a letter, not a mnemonic.
QString menuText(QString text);
// A plain-text label: data never reads as markup.
QLabel *plain(const QString &text, const QFont &font, QWidget *parent = nullptr);

} // namespace MeetingParts

} // namespace doduvadiv::app
