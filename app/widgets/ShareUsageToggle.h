#pragma once

#include <QWidget>

class QCheckBox;

namespace doduvadiv {
class Analytics;
}

namespace doduvadiv::app {

// The analytics consent: a switch, starting from the stored consent, with
// what is and is never sent under it. Each change goes to `Analytics`.
class ShareUsageToggle : public QWidget {
    Q_OBJECT
public:
    static inline const QString label = QStringLiteral("Share anonymous usage stats");
    static inline const QString explanation = QStringLiteral(
        "Coarse events like app opened, meeting started or ended and errors, with a random ID and the app version, so "
        "we can see what works. Never what was said, meeting titles, names, glossary terms or keys.");

    explicit ShareUsageToggle(Analytics &analytics, QWidget *parent = nullptr);
    QCheckBox *toggle() const { return m_toggle; }

private:
    QCheckBox *m_toggle;
};

} // namespace doduvadiv::app
