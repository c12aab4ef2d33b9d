#pragma once

#include <QWidget>

class QCheckBox;

namespace doduvadiv {
class UsageCount;
}

namespace doduvadiv::app {

// The usage-counting consent: a switch, starting from the stored consent;
// each change goes to `UsageCount` (off erases what was sent).
class CountMeToggle : public QWidget {
    Q_OBJECT
public:
    static inline const QString label = QStringLiteral("Count me as a user");
    static inline const QString explanation = QStringLiteral(
        "Sends one anonymous ping when Doduvadiv is first opened and at most one a week: a random ID, the app version, "
        "system version and language. Never anything about your meetings, people or tools. Turning it off deletes "
        "what was sent.");

    explicit CountMeToggle(UsageCount &usage, QWidget *parent = nullptr);
    QCheckBox *toggle() const { return m_toggle; }

private:
    QCheckBox *m_toggle;
};

} // namespace doduvadiv::app
