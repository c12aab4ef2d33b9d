#pragma once

#include "team/TeamTools.h"
#include "widgets/NamedColors.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace doduvadiv::app {

class SpringAnimation;

// The marks and buttons of the sign-in screens. Main thread.
namespace SignInArt {
// Google's G (our own drawing, kept to its aspect) or Microsoft's four
// squares (stretched to fill), in `rect`.
void paintProviderLogo(QPainter &painter, const QRectF &rect, TeamTools::Provider provider);
// The few symbols of these screens ("building.2", "envelope", "laptopcomputer"), tinted.
QPixmap symbol(const QString &name, int size, const QColor &tint, qreal devicePixelRatio);
} // namespace SignInArt

class ProblemLine;
// The problem line of a sign-in screen: its own request's failure first,
// else a failure left by a browser sign-in (`fallback`), else nothing.
void showSignInProblem(ProblemLine *line, const std::optional<QString> &own, const std::optional<QString> &fallback);

// One of those symbols drawn at paint time in a named colour (light or dark).
class SignInSymbol : public QWidget {
public:
    SignInSymbol(const QString &name, int size, NamedColor tone, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    NamedColor m_tone;
};

// A pill-shaped choice of the splash: a logo (a provider's mark or a symbol)
// and a title on a capsule that brightens on hover along a spring, and
// optionally the "Last used" badge standing out past its top-trailing corner.
class SplashButton : public QAbstractButton {
    Q_OBJECT
public:
    // `provider` draws that provider's mark; otherwise `symbol` is drawn. The
    // badge lies on `badgeHost` (an ancestor with room around the button).
    SplashButton(const QString &title, std::optional<TeamTools::Provider> provider, const QString &symbol,
                 bool lastUsed, QWidget *badgeHost, QWidget *parent);
    ~SplashButton() override;

    bool lastUsed() const { return m_badge != nullptr; }
    QWidget *badge() const { return m_badge; }
    bool hovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool hovered);
    void placeBadge();
    bool m_keyboardFocus = false;

    std::optional<TeamTools::Provider> m_provider;
    QString m_symbol;
    bool m_hovered = false;
    double m_hover = 0; // 0 … 1 along the spring
    QPointer<SpringAnimation> m_animation;
    QPointer<QWidget> m_badge;
};

// One provider's "Continue with …" button of the provider block: 40 high,
// its mark and label on a rounded rectangle that, hovered, brightens, gets a
// gradient border and grows a little.
class ProviderButton : public QAbstractButton {
    Q_OBJECT
public:
    static QString label(TeamTools::Provider provider);
    static QString tooltip(TeamTools::Provider provider);

    ProviderButton(TeamTools::Provider provider, QWidget *parent = nullptr);

    TeamTools::Provider provider() const { return m_provider; }
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void setHovered(bool hovered);

    bool m_keyboardFocus = false;
    TeamTools::Provider m_provider;
    bool m_hovered = false;
    double m_hover = 0;
    QPointer<SpringAnimation> m_animation;
};

} // namespace doduvadiv::app
