#pragma once

#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"

#include <QWidget>
#include <functional>

class QPalette;

namespace doduvadiv::app {

// A named symbol drawn at paint time, so it follows light and dark; centred
// in a fixed square frame.
class GuideSymbol : public QWidget {
    Q_OBJECT
public:
    using Tint = std::function<QColor(const QPalette &)>;
    GuideSymbol(const QString &name, int size, int frame, Tint tint, QWidget *parent = nullptr);
    const QString &name() const { return m_name; }
    static Tint tint(HomeColor role);
    static Tint tint(NamedColor name);
    // Off: drawn fully transparent, keeping its place.
    void setShown(bool shown);
    bool shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    Tint m_tint;
    bool m_shown = true;
};

namespace GuideParts {
// A title and its text may not be blank: the title of spaces and tabs, the
// text of white space and line breaks.
QString trimSpacesAndTabs(const QString &text);
// A one-pixel line across a sheet.
QWidget *divider(QWidget *parent);
} // namespace GuideParts

} // namespace doduvadiv::app
