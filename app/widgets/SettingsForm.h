#pragma once

#include "widgets/SetupParts.h" // SymbolView
#include "widgets/NamedColors.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

class QCheckBox;
class QVBoxLayout;

namespace doduvadiv::app {

// One section of the settings' grouped form: a header, a rounded box whose
// rows are parted by thin lines, and an optional footer. Main thread.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString &header, QWidget *parent = nullptr);

    QLabel *header() const { return m_header; }
    void setHeader(const QString &text);
    // Adds a row at the end of the box.
    void addRow(QWidget *row);
    // The box (rows are its children).
    QWidget *box() const { return m_box; }
    // A plain text under the box; empty removes it.
    void setFooter(const QString &text);
    QLabel *footer() const { return m_footer; }

private:
    QLabel *m_header;
    QWidget *m_box;
    QVBoxLayout *m_rows;
    QLabel *m_footer = nullptr;
};

// The grouped form of the settings screen: sections one under the other.
class SettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);

    FormSection *addSection(const QString &header);
    // A widget placed in the form as it is (it brings its own sections).
    void addWidget(QWidget *widget);
    // The section with that header, or null.
    FormSection *section(const QString &header) const;

private:
    QVBoxLayout *m_sections;
};

// A plain-text label whose colour is one of the named colours, resolved again
// whenever the palette changes (light and dark). Wraps when asked.
QLabel *toneText(const QString &text, const QFont &font, NamedColor tone, bool wrap, QWidget *parent = nullptr);
// A help text under a control: caption font, secondary colour, wrapping.
QLabel *helpText(const QString &text, QWidget *parent = nullptr);
// A control with its help text under it, leading-aligned, `spacing` apart.
QWidget *withHelp(QWidget *control, const QString &help, int spacing, QWidget *parent = nullptr);

// A borderless button that is only a named symbol, drawn at paint time.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(QString name, int size, NamedColor tone, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size + 4, m_size + 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    NamedColor m_tone;
};

// A push button with a symbol before its title, the symbol tinted like the text.
QAbstractButton *symbolButton(const QString &symbol, const QString &title, QWidget *parent = nullptr);

} // namespace doduvadiv::app
