/*
 * Takes a question from the keyboard to the Ask page. Edits flow from the composer into m_input,
 * which canSend() checks together with the chat's busy state; send() files the old chat, hands the
 * question to the pipeline, empties the box and switches pages. Focus changes reach setEditing()
 * through an event filter and run m_fade, whose value m_editingProgress tints both the star and
 * the border. refresh() rebuilds the star and badge pixmaps, which have their colours baked in,
 * and then the send button's state.
 */
#include "screens/home/HomeAskBox.h"

#include "model/AppModel.h"
#include "model/home/HomeRules.h"
#include "model/navigation/MainNavigation.h"
#include "richtext/ComposerField.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/RasterBands.h"

#include "base/Text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>

namespace doduvadiv::app {

namespace {
QColor blend(const QColor &a, const QColor &b, double t) {
    // Mixes each channel linearly, alpha included: t = 0 gives a, t = 1 gives b, and red going
    // from 0.2 to 0.8 at t = 0.5 gives 0.5.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The round send button: white arrow on the accent colour when it can send,
// a muted arrow on a faint circle otherwise.
class SendButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The base class's painting is not called, so the tool button's own frame and icon never
    // appear; circle and arrow are all there is.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        QColor fill = on ? NamedColors::color(NamedColor::Accent, palette()) : NamedColors::color(NamedColor::Label, palette());
        if (!on)
            fill.setAlphaF(0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        RasterBands::paint(p, rect(), [&] { p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)); },
                           RasterBands::roundEndSpansPerRow);
        const QColor arrow = on ? QColor(Qt::white) : HomeColors::color(HomeColor::Muted, palette());
        // The symbol is rendered at the screen's pixel ratio but placed in logical pixels: in the
        // 26-pixel button it starts at (26 - 12) / 2 = 7 on both axes.
        const QPixmap pixmap = Symbols::pixmap(QStringLiteral("arrow.up"), 12, arrow, devicePixelRatioF());
        p.drawPixmap(QRect(QPoint((width() - 12) / 2, (height() - 12) / 2), QSize(12, 12)), pixmap);
    }
};
} // namespace

HomeAskBox::HomeAskBox(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_star(new QLabel(this)), m_composer(new ComposerField(this)),
      m_badge(new QLabel(this)), m_send(new SendButton(this)), m_fade(new QVariantAnimation(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    // The one-line height: 14 above, the 26-pixel send button, 14 below.
    setMinimumHeight(54);
    // Children without a cursor of their own inherit this one; the send button sets a pointing
    // hand instead.
    setCursor(Qt::IBeamCursor);

    m_star->setFixedSize(14, 14);
    m_composer->setPlaceholderText(tr("Ask about your meetings, tasks or terms\u2026"));
    m_composer->setFont(Fonts::system(14));
    m_composer->setMaxLines(5);
    m_composer->setFrameShape(QFrame::NoFrame);
    m_composer->viewport()->setAutoFillBackground(false);
    // The box paints the surface: the field sets only its base, so the rest of
    // its colours follow the page's palette (a style sheet would freeze them).
    QPalette clear;
    clear.setBrush(QPalette::Base, Qt::transparent);
    m_composer->setPalette(clear);
    // The composer gets the focus, not this box, so its focus events have to be watched from here.
    m_composer->installEventFilter(this);
    connect(m_composer, &ComposerField::textEdited, this, [this](const QString &text) {
        m_input = text;
        refreshSend(); // a key changes nothing else
    });
    // Return comes here even while the button is disabled, which is why send() checks canSend()
    // itself.
    connect(m_composer, &ComposerField::sendRequested, this, &HomeAskBox::send);
    m_badge->setFixedSize(14, 14);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_send->setFixedSize(26, 26);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setToolTip(tr("Send (Return). Shift-Return adds a new line."));
    m_send->setAccessibleName(tr("Send"));
    connect(m_send, &QToolButton::clicked, this, &HomeAskBox::send);
    row->addWidget(m_star);
    row->addWidget(m_composer, 1);
    row->addWidget(m_badge);
    row->addWidget(m_send);

    m_fade->setDuration(150);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_editingProgress = v.toDouble();
        // A frame changes the star's tint and the border only: the field,
        // the badge and the button inside are left unpainted.
        refreshStar();
        // In a box of 400 by 54 this leaves out the inner 376 by 30. Anything drawn from
        // m_editingProgress further in than borderBand would not follow the fade.
        update(QRegion(rect()) - QRegion(rect().adjusted(borderBand, borderBand, -borderBand, -borderBand)));
    });

    // canSend() also depends on chatting(), which can change while the text stays the same.
    connect(model.askChat(), &AskChat::chattingChanged, this, &HomeAskBox::refreshSend);
    connect(model.memory(), &WorkspaceMemory::mirnChanged, this, &HomeAskBox::refresh);
    connect(model.settings(), &AppSettings::useMirnChanged, this, &HomeAskBox::refresh);
    // Goes last: it gives the star and badge their first pixmaps and disables the send button,
    // which starts out enabled, for the still empty input.
    refresh();
}

bool HomeAskBox::canSend() const { return m_model && HomeRules::canSend(m_input, m_model->askChat()->chatting()); }

void HomeAskBox::send() {
    if (!m_model || !m_nav || !canSend())
        return;
    // A copy of its own, since m_input is cleared below.
    const QString question = Text::trimmed(m_input);
    AskChat *chat = m_model->askChat();
    if (!chat->chat().empty() || chat->chatScope()) {
        // Must come before the resets, or there would be no conversation left to keep. saveChat()
        // follows them so that it sees the cleared chat, draft, scope and task.
        chat->keepCurrentChat();
        chat->setChat({});
        chat->setChatDraft({});
        chat->setChatScope(std::nullopt);
        chat->setChatTaskID(std::nullopt);
        chat->saveChat();
    }
    m_model->askPipeline()->ask(question, std::nullopt, false, {}, false, std::nullopt);
    // canSend() reads m_input rather than the field, so both are emptied before refresh() looks at
    // them.
    m_input.clear();
    m_composer->setText(QString());
    refresh();
    m_nav->setSection(MainNavigation::Section::Ask);
}

void HomeAskBox::refreshStar() {
    const QPalette &pal = palette();
    const QColor star = blend(HomeColors::color(HomeColor::Muted, pal), HomeColors::color(HomeColor::Accent, pal),
                              m_editingProgress);
    // The fade's in-between tints are painted here rather than kept by
    // Symbols, whose cache they would flood.
    QPixmap pixmap = Symbols::pixmap(QStringLiteral("sparkle"), 14, Qt::black, devicePixelRatioF());
    {
        // SourceIn keeps the symbol's alpha and replaces its colour, so the black only serves as a
        // mask. Painting detaches this pixmap from any copy it shares data with. The inner scope
        // ends the painter before the label takes the pixmap.
        QPainter p(&pixmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pixmap.rect(), star);
    }
    m_star->setPixmap(pixmap);
}

// Also the answer to a palette change: pixmaps already made keep their old colours until they are
// built again here.
void HomeAskBox::refresh() {
    const QPalette &pal = palette();
    refreshStar();
    const bool mirn = m_model && m_model->memory()->memorySource() == MemorySource::Mirn;
    m_badge->setPixmap(Symbols::pixmap(QStringLiteral("brain"), 11, NamedColors::color(NamedColor::TertiaryLabel, pal),
                                       devicePixelRatioF()));
    m_badge->setAccessibleName(mirn ? tr("Memory + mirn") : tr("Built-in memory"));
    m_badge->setToolTip(mirn ? tr("Searches your built-in memory and mirn") : tr("Searches your built-in memory"));
    refreshSend();
}

void HomeAskBox::refreshSend() {
    const bool can = canSend();
    if (can != m_send->isEnabled())
        m_send->setEnabled(can);
}

void HomeAskBox::setEditing(bool editing) {
    // A repeated focus event for the same state must not restart the fade.
    if (editing == m_editing)
        return;
    m_editing = editing;
    m_fade->stop();
    // Starts from wherever the last fade stopped, so losing focus at 0.6 runs from 0.6 down to 0
    // with no jump to full tint.
    m_fade->setStartValue(m_editingProgress);
    m_fade->setEndValue(editing ? 1.0 : 0.0);
    m_fade->start();
}

void HomeAskBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel pen exactly on the outermost pixel row; without it the
    // line would straddle the edge and be cut in half.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QColor fill = HomeColors::color(HomeColor::Surface, palette());
    QColor accent = HomeColors::color(HomeColor::Accent, palette());
    accent.setAlphaF(0.5f);
    // Ends at the accent colour with half opacity, not the full accent, because alpha is blended
    // too.
    p.setPen(QPen(blend(HomeColors::color(HomeColor::Border, palette()), accent, m_editingProgress), 1));
    // In bands: Home's first frame draws it, and whole it would wait for the raster engine's pool.
    RasterBands::paint(p, rect(), [&] {
        // Fill first: the border's inner half overlaps the surface and would be covered in the
        // other order.
        p.fillPath(path, fill);
        p.drawPath(path);
    });
}

void HomeAskBox::mousePressEvent(QMouseEvent *event) {
    // Padding, icon and badge all lead to the field.
    m_composer->setFocus(Qt::MouseFocusReason);
    // Keeps the press from travelling on to the parent widget.
    event->accept();
}

bool HomeAskBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_composer) {
        if (event->type() == QEvent::FocusIn)
            setEditing(true);
        else if (event->type() == QEvent::FocusOut)
            setEditing(false);
    }
    // The composer must still get its focus events; they are only observed here, not consumed.
    return QWidget::eventFilter(watched, event);
}

void HomeAskBox::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
