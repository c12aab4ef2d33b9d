/*
 * Shows a block of text as a card with a copy button, either as a formatted message or as code.
 * The constructor settles which one from the language, and that flag then selects the icon, title,
 * text style, border and way of copying. A press on the button runs copy(), which writes to the
 * clipboard and reads it back; "Copied" appears only when the read succeeds, and a timer takes it
 * away again.
 */
#include "richtext/CodeCard.h"

#include "markup/MessageMarkup.h"
#include "richtext/RichSelectableText.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

// Case does not matter, so "Slack" counts as a message while "cpp" does not. The last entry makes
// a block without a language a message as well.
bool CodeCard::isMessage(const QString &language) {
    static const QStringList kinds{QStringLiteral("message"), QStringLiteral("slack"), QStringLiteral("email"),
                                   QStringLiteral("draft"), QStringLiteral("text"), QString()};
    return kinds.contains(language.toLower());
}

RichText::Content CodeCard::formatted(const QString &message, qreal size) {
    return {.kind = RichText::Content::Kind::Message, .text = message, .size = size};
}

// Offers the message in several forms so the receiving program can take the richest it
// understands: plain text without markup, HTML and RTF. The size is fixed at 14, whatever the
// scale of the card. The caller owns the result.
QMimeData *CodeCard::formattedMimeData(const QString &message) {
    auto *data = new QMimeData;
    data->setText(MessageMarkup::plainText(message));
    const auto document = RichText::document(formatted(message, 14));
    data->setHtml(document->toHtml());
    // The same bytes go in under two type names, since programs differ in which one they look for.
    const QByteArray rtf = RichText::messageRTF(message, 14);
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    return data;
}

bool CodeCard::copyFormatted(const QString &message) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The clipboard takes ownership of the data.
    clipboard->setMimeData(formattedMimeData(message));
    const QMimeData *stored = clipboard->mimeData();
    // Checks that some text or HTML is present, not that it is this message, which is why copy()
    // clears the clipboard first.
    return stored && (stored->hasText() || stored->hasHtml());
}

// The base text size is multiplied by `scale` for a message; code passes the scale on to the
// renderer.
CodeCard::CodeCard(const QString &language, const QString &text, qreal scale, QWidget *parent)
    : QFrame(parent), m_language(language), m_body(text), m_message(isMessage(language)) {
    setObjectName(QStringLiteral("codeCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbols::pixmap(m_message ? QStringLiteral("text.bubble")
                                                : QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                      14, secondary, devicePixelRatioF()));
    m_title = new QLabel(title(), this);
    // Keeps a language name containing angle brackets from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(11, QFont::DemiBold));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, secondary);
    m_title->setPalette(titlePalette);
    m_button = new QToolButton(this);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setAutoRaise(true);
    m_button->setFont(Fonts::system(11));
    m_button->setToolTip(m_message ? tr("Copy the message with its formatting, ready to paste into Slack or email")
                                   : tr("Copy the code"));
    m_button->setAccessibleName(m_message ? tr("Copy message") : tr("Copy code"));
    connect(m_button, &QToolButton::clicked, this, &CodeCard::copy);
    header->addWidget(symbol);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_button);
    layout->addLayout(header);
    m_text = new RichSelectableText(this);
    m_text->setContent(m_message ? formatted(text, 14 * scale)
                                 : RichText::Content{.kind = RichText::Content::Kind::Code, .text = text, .scale = scale});
    layout->addWidget(m_text);
    // Gives the button its first label and icon.
    showCopied();

    // The tint is white on a dark palette and black on a light one, at low opacity, so the card
    // stands out slightly from either background.
    const bool dark = NamedColors::isDark(palette());
    const QString ink = dark ? QStringLiteral("255,255,255") : QStringLiteral("0,0,0");
    const QColor accent = NamedColors::color(NamedColor::Accent, palette());
    const QString border = m_message ? QStringLiteral("rgba(%1,%2,%3,0.35)").arg(accent.red()).arg(accent.green()).arg(accent.blue())
                                     : QStringLiteral("rgba(%1,0.08)").arg(ink);
    // The object name limits the rule to the card. QLabel is a QFrame too, so a plain QFrame
    // selector would also put a box around the labels inside.
    setStyleSheet(QStringLiteral("QFrame#codeCard{background:rgba(%1,%2);border:1px solid %3;border-radius:10px}")
                      .arg(ink, m_message ? QStringLiteral("0.045") : QStringLiteral("0.06"), border));
}

// A code card shows its language in capitals, "cpp" as "CPP".
QString CodeCard::title() const { return m_message ? tr("Copy-ready") : m_language.toUpper(); }

void CodeCard::copy() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    bool stored = false;
    if (clipboard) {
        // Emptied first, so that content left from an earlier copy cannot make a failed write look
        // like a success.
        clipboard->clear();
        if (m_message) {
            stored = copyFormatted(m_body);
        } else {
            clipboard->setText(m_body);
            // Code is compared in full with what was read back.
            stored = clipboard->text() == m_body;
        }
    }
    // A failed copy also clears a mark left by an earlier press, and starts no timer.
    m_copied = stored;
    showCopied();
    if (!stored)
        return;
    // Every press starts its own timer; the first to end clears the mark.
    QTimer::singleShot(copiedMilliseconds, this, [this] {
        // Does not run once the card is destroyed, because the card is the timer's context object.
        m_copied = false;
        showCopied();
    });
}

// Sets label and icon together from m_copied, so it must be called after each change of that flag.
void CodeCard::showCopied() {
    const QColor tint = NamedColors::color(NamedColor::SecondaryLabel, palette());
    m_button->setText(m_copied ? tr("Copied") : tr("Copy"));
    m_button->setIcon(Symbols::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), tint));
}

} // namespace doduvadiv::app
