#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace doduvadiv::app {

// A home section's title row: the title, then an optional short trailing text
// (muted caption) and an optional link button; 6 points below. Main thread.
class HomeSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit HomeSectionHeader(const QString &title, QWidget *parent = nullptr);

    void setTrailing(const std::optional<QString> &text);
    // A link titled `title` that runs `action`; none without a title.
    void setAction(const std::optional<QString> &title, std::function<void()> action = {});

    QString title() const;
    std::optional<QString> trailing() const;
    // The link, or nothing while none is shown.
    QPushButton *link() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QLabel *m_title;
    QLabel *m_trailing;
    QPushButton *m_link;
    std::function<void()> m_action;
};

} // namespace doduvadiv::app
