#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace doduvadiv::app {

// The note over made-up sample accounts; with a hide action it carries a
// "Hide Samples" button. Main thread.
class SampleAccountsBanner : public QWidget {
    Q_OBJECT

  public:
    static inline const QString text = QStringLiteral(
        "These are made-up sample accounts, to show what you'll see. Once you meet people from other companies, your "
        "real accounts replace them.");
    static inline const QString hideTitle = QStringLiteral("Hide Samples");

    explicit SampleAccountsBanner(std::function<void()> hide = {}, QWidget *parent = nullptr);

    // None without a hide action.
    QPushButton *hideButton() const { return m_hide; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QPushButton *m_hide = nullptr;
};

} // namespace doduvadiv::app
