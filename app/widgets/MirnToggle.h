#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class MirnInstallCard;

// The external memory tool's control: while the tool is not installed the
// install card; once it is, the switch "Also use mirn" bound to the
// "useMirn" setting. Follows the model when the tool appears. Main thread.
class MirnToggle : public QWidget {
    Q_OBJECT
public:
    static inline const QString switchTitle = QStringLiteral("Also use mirn");
    static inline const QString switchHelp =
        QStringLiteral("Both memories are searched together. Doduvadiv's own memory is always kept.");

    explicit MirnToggle(AppModel &model, QWidget *parent = nullptr);

    // The face shown now: the card (tool not installed) or the switch.
    MirnInstallCard *card() const { return m_card; }
    QCheckBox *useSwitch() const { return m_switch; }

private:
    void rebuild();

    QPointer<AppModel> m_model;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_face;
    MirnInstallCard *m_card = nullptr;
    QCheckBox *m_switch = nullptr;
};

} // namespace doduvadiv::app
