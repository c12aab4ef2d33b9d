#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <optional>

namespace doduvadiv::app {

// The square badge that stands for an outside service: its brand glyph in
// white on the brand colour, its full-colour logo on white, or the first
// letter of its name on a colour of its own. Main thread.
class LogoView : public QWidget {
    Q_OBJECT
public:
    LogoView(std::optional<QString> key, QString name, int size, QWidget *parent = nullptr);

    // The brand tile: the colour of RRGGBB, or a dark grey when it is missing,
    // unreadable, or too dark or too light for a white glyph.
    static QColor tileColor(const std::optional<QString> &hex);
    // The letter badge's colour: the same for the same name.
    static QColor letterColor(const QString &name, const QPalette &palette = QPalette());
    // Whether the artwork of a key is built in.
    static bool hasArtwork(const QString &key);
    // What the badge draws: "glyph", "logo" or "letter".
    QString kind() const;

    // Paints a badge (no widget needed: lists and benches draw it directly).
    static void paint(QPainter &painter, const QRectF &rect, const std::optional<QString> &key, const QString &name,
                      const QPalette &palette);

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_key;
    QString m_name;
    int m_size;
};

} // namespace doduvadiv::app
