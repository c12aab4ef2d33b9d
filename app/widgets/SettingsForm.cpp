/*
 * Builds a settings page from nested columns: SettingsForm stacks sections, and each FormSection
 * stacks a header, a painted box of rows and a footer that exists only while it has text. The free
 * functions make the labels and buttons that go into the rows. Colours follow the palette in two
 * ways: what is painted here looks them up on each paint, while labels and button icons, which
 * store their colour, are refreshed by a PaletteFollower.
 */
#include "widgets/SettingsForm.h"

#include "widgets/CardParts.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <functional>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// Runs `apply` now and again whenever the widget's palette changes (light
// and dark), for colours a widget keeps rather than resolves when painting.
class PaletteFollower : public QObject {
public:
    // Becomes a child of the widget, so it is deleted with it and callers needn't keep the
    // pointer; `apply` may therefore capture the widget itself.
    PaletteFollower(QWidget *widget, std::function<void()> apply) : QObject(widget), m_apply(std::move(apply)) {
        widget->installEventFilter(this);
        m_apply();
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::PaletteChange)
            m_apply();
        // The event is only observed; the widget still handles it.
        return false;
    }

private:
    std::function<void()> m_apply;
};

// The rounded box behind a section's rows, with a line between two rows.
class SectionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = NamedColors::isDark(palette());
        // Half a pixel in, so the one-pixel outline isn't cut off at the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(NamedColors::color(NamedColor::QuaternaryLabel, palette()));
        painter.setBrush(dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 190));
        painter.drawRoundedRect(frame, 8, 8);
        const auto *rows = qobject_cast<QVBoxLayout *>(layout());
        if (!rows)
            return;
        painter.setPen(NamedColors::color(NamedColor::QuaternaryLabel, palette()));
        QWidget *previous = nullptr;
        for (int i = 0; i < rows->count(); ++i) {
            QWidget *row = rows->itemAt(i)->widget();
            // Skips spacers and hidden rows, so a hidden row leaves no second line. isHidden asks
            // about the row itself, not whether its window is showing.
            if (!row || row->isHidden())
                continue;
            if (previous) {
                // The middle of the gap: a row ending at 29 and the next starting at 46 give (29 +
                // 46 + 1) / 2 = 38. The half added below centres the line on that pixel row.
                const int y = (previous->geometry().bottom() + row->geometry().top() + 1) / 2;
                painter.drawLine(QPointF(10, y + 0.5), QPointF(width() - 10, y + 0.5));
            }
            previous = row;
        }
    }
};

} // namespace

FormSection::FormSection(const QString &header, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_header = toneText(header, TextStyles::headline(), NamedColor::Label, false, this);
    m_header->setObjectName(QStringLiteral("sectionHeader"));
    m_header->setVisible(!header.isEmpty());
    column->addWidget(m_header);
    m_box = new SectionBox(this);
    m_box->setObjectName(QStringLiteral("sectionBox"));
    // SectionBox finds the rows to part through its layout(), so this must stay a QVBoxLayout set
    // on the box itself.
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(12, 10, 12, 10);
    m_rows->setSpacing(16);
    column->addWidget(m_box);
}

void FormSection::setHeader(const QString &text) {
    m_header->setText(text);
    m_header->setVisible(!text.isEmpty());
}

void FormSection::addRow(QWidget *row) {
    row->setParent(m_box);
    m_rows->addWidget(row);
}

void FormSection::setFooter(const QString &text) {
    if (text.isEmpty()) {
        // Deleting the label also takes it out of the layout; a pointer got earlier from footer()
        // is no longer valid.
        delete m_footer;
        m_footer = nullptr;
        return;
    }
    if (!m_footer) {
        m_footer = helpText(text, this);
        m_footer->setObjectName(QStringLiteral("sectionFooter"));
        m_footer->setContentsMargins(4, 0, 4, 0);
        layout()->addWidget(m_footer);
    }
    m_footer->setText(text);
}

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent) {
    m_sections = new QVBoxLayout(this);
    m_sections->setContentsMargins(20, 16, 20, 24);
    m_sections->setSpacing(22);
    // Takes up spare height so the sections stay at the top. addWidget counts on it being last:
    // the first widget goes in at index 1 - 1 = 0.
    m_sections->addStretch(1);
}

FormSection *SettingsForm::addSection(const QString &header) {
    auto *section = new FormSection(header, this);
    addWidget(section);
    return section;
}

void SettingsForm::addWidget(QWidget *widget) {
    widget->setParent(this);
    // Before the closing stretch.
    m_sections->insertWidget(m_sections->count() - 1, widget);
}

// Compares the header's current text, so setHeader changes what is found. The search is recursive
// and includes sections inside widgets added whole; the first match wins.
FormSection *SettingsForm::section(const QString &header) const {
    for (FormSection *s : findChildren<FormSection *>())
        if (s->header()->text() == header)
            return s;
    return nullptr;
}

QLabel *toneText(const QString &text, const QFont &font, NamedColor tone, bool wrap, QWidget *parent) {
    QLabel *label = CardParts::text(text, font, NamedColors::color(tone, parent ? parent->palette() : QPalette()), wrap,
                                    parent);
    new PaletteFollower(label, [label, tone] {
        const QColor color = NamedColors::color(tone, label->palette());
        // setPalette below raises another PaletteChange, which runs this again; stopping when the
        // colour already matches ends the recursion.
        if (label->palette().color(QPalette::WindowText) == color)
            return;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    });
    return label;
}

QLabel *helpText(const QString &text, QWidget *parent) {
    return toneText(text, TextStyles::caption(), NamedColor::SecondaryLabel, true, parent);
}

QWidget *withHelp(QWidget *control, const QString &help, int spacing, QWidget *parent) {
    auto *stack = new QWidget(parent);
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    control->setParent(stack);
    // Left alignment keeps the control at its own width instead of stretching it across the
    // column.
    column->addWidget(control, 0, Qt::AlignLeft);
    column->addWidget(helpText(help, stack));
    return stack;
}

SymbolButton::SymbolButton(QString name, int size, NamedColor tone, QWidget *parent)
    : QAbstractButton(parent), m_name(std::move(name)), m_size(size), m_tone(tone) {
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.6);
    const QPixmap picture =
        Symbols::pixmap(m_name, m_size, NamedColors::color(m_tone, palette()), devicePixelRatioF());
    // Centres the picture; at the size hint, 2 units remain on each side.
    painter.drawPixmap(QPointF((width() - m_size) / 2.0, (height() - m_size) / 2.0), picture);
}

QAbstractButton *symbolButton(const QString &symbol, const QString &title, QWidget *parent) {
    auto *button = new QPushButton(title, parent);
    // The icon is made in a fixed colour, so it is made anew when the palette changes.
    new PaletteFollower(button, [button, symbol] {
        button->setIcon(Symbols::icon(symbol, button->palette().color(QPalette::ButtonText)));
    });
    return button;
}

} // namespace doduvadiv::app
