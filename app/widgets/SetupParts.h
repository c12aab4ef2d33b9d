#pragma once

#include "widgets/NamedColors.h"

#include <QFont>
#include <QLabel>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;

namespace doduvadiv::app {

// A wrapping text in a named colour, tinted again whenever the palette
// changes (light or dark), so a view built before a theme switch follows it.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString &text, const QFont &font, NamedColor tone, QWidget *parent = nullptr);
    void setTone(NamedColor tone);
    NamedColor tone() const { return m_tone; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTone();
    NamedColor m_tone;
};

// A text link in the link colour of the appearance; a click hands its address on.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &text, const QString &address, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    QString m_text;
    QString m_address;
};

// A named symbol drawn at paint time in a named colour.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString &name, int size, NamedColor tone, QWidget *parent = nullptr);
    void set(const QString &name, NamedColor tone);
    const QString &name() const { return m_name; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    NamedColor m_tone;
};

// What the setup screens are made of. Main thread.
namespace SetupParts {
// The symbols of the setup screens: the shared ones, and the few only these screens use.
QPixmap symbol(const QString &name, int size, const QColor &tint, qreal devicePixelRatio = 1.0);
// "Caption font, secondary colour": the help text under a control.
ToneLabel *caption(const QString &text, QWidget *parent);
// A symbol followed by its text, the text wrapping.
QWidget *symbolLabel(const QString &symbol, const QString &text, const QFont &font, QWidget *parent,
                     NamedColor tone = NamedColor::Label);
// The large bold title of a step.
QFont largeTitle();
// A button in the filled style of a window's main action; plain while disabled.
void makeProminent(QPushButton *button);
// Scrolls the nearest scroll area around `widget` so that the widget shows,
// once the window is laid out (a result that just appeared has no place yet).
void scrollIntoView(QWidget *widget);
// A text link; a click calls `open` with its address.
QLabel *link(const QString &text, const QString &address, const QFont &font, std::function<void(QString)> open,
             QWidget *parent);
} // namespace SetupParts

// The outcome line of a check: a warning symbol and the text in orange, or a
// check mark in green; hidden while there is no outcome.
class ProblemLine : public QWidget {
    Q_OBJECT
public:
    explicit ProblemLine(QWidget *parent = nullptr);
    void showProblem(const QString &text);
    void showSuccess(const QString &text);
    void clear();
    QString text() const;
    bool ok() const { return m_ok; }

private:
    SymbolView *m_symbol;
    ToneLabel *m_text;
    bool m_ok = false;
};

} // namespace doduvadiv::app
