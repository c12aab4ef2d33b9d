/*
 * Lets the user choose an AI back end, enter what it needs and check the connection. A click on a
 * card goes through select() to the provider settings, whose signals then redraw the cards,
 * rebuild the details box for the new choice and load its models. The details widgets exist only
 * for the chosen back end, so the refresh methods test their pointers before use. A typed base URL
 * waits for a pause in typing and is flushed before steps that would lose it or need it. The three
 * checks share run(), which handles the busy state and the result.
 */
#include "screens/setup/AIProviderPicker.h"

#include "screens/setup/ProviderLinks.h"

#include "model/AppModel.h"
#include "widgets/Fonts.h"
#include "widgets/LinkOpener.h"
#include "widgets/NamedColors.h"
#include "widgets/SetupParts.h"
#include "widgets/Symbols.h"

#include "llm/ModelCatalog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

namespace {

// A typed base URL is stored after this pause in typing (and when the view hides).
constexpr int baseURLPauseMs = 600;

struct CardText {
    QString title;
    QString detail;
    QString logo; // our own picture under :/doduvadiv/logos/
};

// Gives the title, the detail line and the logo name of a back end's card. A value outside the
// listed cases gets empty texts, so a new back end needs a case here.
CardText pickerCardText(AIProvider provider) {
    switch (provider.value()) {
    case AIProvider::Hosted:
        return {AIProviderPicker::tr("Doduvadiv AI"), AIProviderPicker::tr("No AI key needed."), QStringLiteral("gift")};
    case AIProvider::OpenAI:
        return {QStringLiteral("OpenAI"), AIProviderPicker::tr("GPT models with your OpenAI key"), QStringLiteral("openai")};
    case AIProvider::Gemini:
        return {QStringLiteral("Google Gemini"), AIProviderPicker::tr("Gemini models with your Google AI Studio key"),
                QStringLiteral("gemini")};
    case AIProvider::Anthropic:
        return {QStringLiteral("Anthropic"), AIProviderPicker::tr("Claude models with your Anthropic key"),
                QStringLiteral("anthropic")};
    case AIProvider::OpenAICompatible:
        return {QStringLiteral("Other (OpenAI-compatible)"),
                QStringLiteral("OpenRouter, Groq, Mistral, xAI, DeepSeek, Ollama…"), QStringLiteral("openrouter")};
    case AIProvider::Cursor:
        return {QStringLiteral("Cursor"), AIProviderPicker::tr("Your Cursor plan via the Cursor CLI"),
                QStringLiteral("cursor")};
    case AIProvider::ClaudeCode:
        return {QStringLiteral("Claude Code"), AIProviderPicker::tr("Your Claude plan via Claude Code"),
                QStringLiteral("claude")};
    }
    return {};
}

// The colour is taken by value, so the caller's own is left unchanged.
QColor pickerAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

QColor pickerPrimary(const QPalette &palette) { return NamedColors::color(NamedColor::Label, palette); }

// Sets both text roles, since labels draw with WindowText and input fields with Text. It changes
// the palette of the given widget and its children only, so a parent that calls it from its own
// palette change is not called again.
void pickerForeground(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// Plain text format keeps markup from being interpreted, which matters for the status line, where
// failure texts of unknown content are shown.
QLabel *pickerText(const QString &text, qreal size, QWidget *parent, QFont::Weight weight = QFont::Normal) {
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::system(size, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A label drawn in a named colour: kept as a property, so a change of
// palette (light to dark) draws it again in that colour.
void pickerTone(QLabel *label, NamedColor tone, const QPalette &palette) {
    // Stored as an int, which a QVariant holds without registering the enum;
    // AIProviderPicker::changeEvent casts it back.
    label->setProperty("tone", int(tone));
    pickerForeground(label, NamedColors::color(tone, palette));
}

QLabel *pickerCaption(const QString &text, QWidget *parent) {
    QLabel *label = pickerText(text, 11, parent);
    pickerTone(label, NamedColor::SecondaryLabel, parent->palette());
    return label;
}

// Text and URL are escaped for HTML, and the three values go in through one arg() call. Chained
// calls would look for place markers again inside the values already put in, and so damage a URL
// that contains something like %20.
QString pickerLinkHTML(const QString &text, const QString &url, const QPalette &palette) {
    return QStringLiteral("<a href=\"%1\" style=\"color:%3\">%2</a>")
        .arg(url.toHtmlEscaped(), text.toHtmlEscaped(), NamedColors::color(NamedColor::Link, palette).name());
}

// A picture of the logo resource in a square of `size`; the gift is a symbol, tinted.
QPixmap logoPixmap(const QString &name, int size, const QColor &tint, qreal ratio) {
    // The pixmap has size times ratio device pixels but is drawn in logical units: at size 26 and
    // ratio 2 it is 52 pixels wide, while the painter still works from 0 to 26.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/doduvadiv/logos/") + name + QStringLiteral(".svg"));
    // A logo that is missing or cannot be read gives a null pixmap, and the label stays blank.
    if (!renderer.isValid())
        return {};
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // SourceIn keeps the opacity of what is already drawn and replaces its colour, so the fill
    // tints the shape and leaves the background clear. Other logos keep their own colours.
    if (name == u"gift") {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), tint);
    }
    return pixmap;
}

// The choice mark: a filled circle with a tick, or an empty ring.
QPixmap markPixmap(bool selected, const QColor &colour, int size, qreal ratio) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1.5 leaves room for the ring's pen, which reaches 0.75 beyond the outline. At
    // size 20 the circle runs from 1.5 to 18.5.
    const QRectF circle(1.5, 1.5, size - 3, size - 3);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(circle);
        QPen tick(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        // The tick's points are shares of the size, so it scales with the mark: at size 20 it goes
        // from (6, 10.4) down to (9, 13.2) and up to (14.2, 7.4).
        painter.drawPolyline(QPolygonF{{size * 0.3, size * 0.52}, {size * 0.45, size * 0.66}, {size * 0.71, size * 0.37}});
    } else {
        painter.setPen(QPen(colour, 1.5));
        painter.drawEllipse(circle);
    }
    return pixmap;
}

// The status line's symbols: a tick in a circle, or a warning triangle.
QPixmap statusPixmap(bool ok, const QColor &colour, int size, qreal ratio) {
    // Success uses the same ticked circle as a chosen card.
    if (ok)
        return markPixmap(true, colour, size, ratio);
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    // At size 16 the tip is at (8, 1.5) and the base runs from 1 to 15 at height 14.
    triangle.moveTo(size / 2.0, 1.5);
    triangle.lineTo(size - 1.0, size - 2.0);
    triangle.lineTo(1.0, size - 2.0);
    triangle.closeSubpath();
    painter.fillPath(triangle, colour);
    painter.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    // The exclamation mark: a bar and, below it, a single point that the round cap of the pen
    // turns into a dot.
    painter.drawLine(QPointF(size / 2.0, size * 0.38), QPointF(size / 2.0, size * 0.62));
    painter.drawPoint(QPointF(size / 2.0, size * 0.78));
    return pixmap;
}

// The details box's background.
class DetailsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Reads the palette on each paint, so a change from light to dark needs no extra step here.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pickerAlpha(pickerPrimary(palette()), 0.04));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

// One choice of back end: a logo, the title and a line about it, and the
// mark of the chosen one. Clicking anywhere on it runs its action.
class ProviderCard : public QAbstractButton {
public:
    // Builds the card from child labels on a plain button. setText() gives the button its title as
    // data only, since paintEvent does not draw it. The "selected" property mirrors m_selected for
    // readers outside the class.
    ProviderCard(AIProvider provider, QWidget *parent) : QAbstractButton(parent), m_provider(provider) {
        const CardText text = pickerCardText(provider);
        m_logoName = text.logo;
        setObjectName(QStringLiteral("card:") + provider.rawValue());
        setText(text.title);
        setAccessibleName(text.title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        m_logo = new QLabel(this);
        m_logo->setFixedSize(26, 26);
        row->addWidget(m_logo, 0, Qt::AlignVCenter);
        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        m_title = pickerText(text.title, 13, this, QFont::DemiBold);
        m_title->setObjectName(QStringLiteral("title"));
        m_detail = pickerText(text.detail, 11, this);
        m_detail->setObjectName(QStringLiteral("detail"));
        column->addWidget(m_title);
        column->addWidget(m_detail);
        row->addLayout(column, 1);
        m_mark = new QLabel(this);
        m_mark->setFixedSize(20, 20);
        row->addWidget(m_mark, 0, Qt::AlignVCenter);
        // The labels cover most of the card; letting mouse events pass through them makes a click
        // on the logo or text reach the button.
        for (QWidget *child : {static_cast<QWidget *>(m_logo), static_cast<QWidget *>(m_title),
                               static_cast<QWidget *>(m_detail), static_cast<QWidget *>(m_mark)})
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setProperty("selected", false);
        restyle();
    }

    AIProvider provider() const { return m_provider; }
    bool selected() const { return m_selected; }
    // Restyles only on a real change, because restyle() renders the logo and the mark again.
    // update() is needed as well, since the border and the fill are drawn in paintEvent and not by
    // the labels.
    void setSelected(bool selected) {
        setProperty("selected", selected);
        if (m_selected == selected)
            return;
        m_selected = selected;
        restyle();
        update();
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // The title and the detail wrap, so a narrow card needs more height; the layout works out how
    // much.
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor orange = NamedColors::color(NamedColor::Orange, palette());
        const QColor text = pickerPrimary(palette());
        // The half pixel inset centres the 1 wide border on whole pixels and keeps it inside the
        // widget.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_selected ? pickerAlpha(orange, 0.6) : pickerAlpha(text, 0.08), 1));
        painter.setBrush(m_selected ? pickerAlpha(orange, 0.08) : pickerAlpha(text, 0.03));
        painter.drawRoundedRect(shape, 12, 12);
        // The focus ring lies one further unit inside the border, with its radius cut from 12 to
        // 11 to stay parallel to it.
        if (hasFocus() && m_keyboardFocus) {
            painter.setPen(QPen(NamedColors::color(NamedColor::Accent, palette()), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 11, 11);
        }
    }
    void changeEvent(QEvent *event) override {
        // The pixmaps and label palettes hold fixed colours, so they are made again for the new
        // palette. restyle() touches only the child labels and thus does not cause another palette
        // change of the card.
        if (event->type() == QEvent::PaletteChange)
            restyle();
        QAbstractButton::changeEvent(event);
    }
    // The ring marks focus reached by the keyboard only, not a click or a focus handed on.
    void focusInEvent(QFocusEvent *event) override {
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    // Renders everything that has a colour fixed into it: both pixmaps and the two label palettes.
    // Orange marks the chosen card; the tint passed to logoPixmap shows only on the gift.
    void restyle() {
        const QColor orange = NamedColors::color(NamedColor::Orange, palette());
        const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
        const qreal ratio = devicePixelRatioF();
        m_logo->setPixmap(logoPixmap(m_logoName, 26, m_selected ? orange : secondary, ratio));
        m_mark->setPixmap(markPixmap(m_selected, m_selected ? orange : secondary, 20, ratio));
        pickerForeground(m_title, pickerPrimary(palette()));
        pickerForeground(m_detail, secondary);
    }

    AIProvider m_provider;
    QString m_logoName;
    bool m_selected = false;
    bool m_keyboardFocus = false;
    QLabel *m_logo;
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_mark;
};

// Sets up the fixed parts first (cards, empty details box, status row, pause timer), then connects
// the settings' signals, and last fills everything from the current settings. No models are loaded
// here, since loadModels() does nothing until the view is visible; showEvent makes up for it.
AIProviderPicker::AIProviderPicker(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_screens(screens) {
    setObjectName(QStringLiteral("aiProviderPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto heading = [this](const QString &text) {
        QLabel *label = pickerText(text, 11, this, QFont::DemiBold);
        pickerTone(label, NamedColor::SecondaryLabel, palette());
        return label;
    };
    // Also records the card in m_cards, the list that refreshCards() walks to mark the chosen one.
    auto card = [this](AIProvider provider) {
        auto *c = new ProviderCard(provider, this);
        connect(c, &QAbstractButton::clicked, this, [this, provider] { select(provider); });
        m_cards.append(c);
        return c;
    };
    auto grid = [&card](std::initializer_list<AIProvider> providers) {
        auto *g = new QGridLayout;
        g->setHorizontalSpacing(10);
        g->setVerticalSpacing(10);
        // Equal stretch and the same small minimum make both columns equally wide whatever the
        // length of their texts.
        g->setColumnStretch(0, 1);
        g->setColumnStretch(1, 1);
        g->setColumnMinimumWidth(0, 10);
        g->setColumnMinimumWidth(1, 10);
        int i = 0;
        for (AIProvider p : providers) {
            // Fills two columns row by row: the cards 0 to 3 land at (0,0), (0,1), (1,0) and
            // (1,1).
            g->addWidget(card(p), i / 2, i % 2);
            ++i;
        }
        return g;
    };

    column->addWidget(heading(tr("No AI of your own yet")));
    column->addWidget(card(AIProvider::Hosted));
    column->addWidget(heading(tr("With an API key")));
    column->addLayout(grid({AIProvider::OpenAI, AIProvider::Gemini, AIProvider::Anthropic, AIProvider::OpenAICompatible}));
    column->addWidget(heading(tr("With an app you're signed in to")));
    column->addLayout(grid({AIProvider::Cursor, AIProvider::ClaudeCode}));

    m_details = new DetailsBox(this);
    m_details->setObjectName(QStringLiteral("details"));
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(14, 14, 14, 14);
    m_detailsLayout->setSpacing(10);
    column->addWidget(m_details);

    m_statusRow = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    m_statusIcon = new QLabel(m_statusRow);
    m_statusIcon->setFixedSize(16, 16);
    m_status = pickerText(QString(), 12, m_statusRow);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At most four lines; a longer failure text is cut after the fourth.
    m_status->setMaximumHeight(m_status->fontMetrics().lineSpacing() * 4 + 2);
    statusLayout->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusLayout->addWidget(m_status, 1);
    column->addWidget(m_statusRow);
    column->addStretch(1);

    // Single shot, and started again by each edit, so it fires once after the last keystroke and
    // not during typing.
    m_baseURLPause = new QTimer(this);
    m_baseURLPause->setSingleShot(true);
    m_baseURLPause->setInterval(baseURLPauseMs);
    connect(m_baseURLPause, &QTimer::timeout, this, &AIProviderPicker::storeBaseURL);

    ProviderSettings *p = providers();
    // The details are rebuilt before the models are loaded, so the new fields are there when the
    // list arrives through availableModelsChanged.
    connect(p, &ProviderSettings::providerChanged, this, [this] {
        refreshCards();
        buildDetails();
        refreshStatus();
        loadModels(false);
    });
    connect(p, &ProviderSettings::availableModelsChanged, this, &AIProviderPicker::refreshModelFields);
    // The status is included because its ready text depends on whether the settings count as
    // configured.
    connect(p, &ProviderSettings::modelRevisionChanged, this, [this] {
        refreshModelFields();
        refreshStatus();
    });
    connect(p, &ProviderSettings::keyPresenceChanged, this, [this] {
        refreshKeyRow();
        refreshStatus();
    });
    connect(p, &ProviderSettings::compatiblePresetChanged, this, [this] {
        // The menu exists only while the compatible back end's details are shown. The key row
        // follows as well, since both its link and its note depend on the service.
        if (m_service) {
            const QSignalBlocker quiet(m_service);
            m_service->setCurrentIndex(m_service->findData(providers()->compatiblePreset()));
        }
        refreshKeyRow();
    });
    connect(p, &ProviderSettings::compatibleBaseURLChanged, this, [this] {
        // Another writer (a preset, another view): show it unless typing is under way.
        if (m_baseURL && !m_baseURLPause->isActive() && m_baseURL->text() != providers()->compatibleBaseURL())
            m_baseURL->setText(providers()->compatibleBaseURL());
        refreshBaseURLProblem();
        refreshStatus();
    });
    connect(p, &ProviderSettings::claudeCodeReadyChanged, this, &AIProviderPicker::refreshStatus);
    connect(p, &ProviderSettings::cursorReadyChanged, this, &AIProviderPicker::refreshStatus);

    refreshCards();
    buildDetails();
    refreshStatus();
}

// Stores a base URL whose pause has not yet run out. The timer and the field are child widgets'
// objects, deleted only after this body has run.
AIProviderPicker::~AIProviderPicker() { flushBaseURL(); }

ProviderSettings *AIProviderPicker::providers() const { return m_model->providers(); }

// Colours set by hand do not follow the palette, so labels carrying a "tone" are coloured again
// and links get new HTML, as their colour is written into the text. The status line has no tone
// property and is redrawn by refreshStatus(); the cards handle the change themselves.
void AIProviderPicker::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    for (QLabel *label : findChildren<QLabel *>()) {
        const QVariant tone = label->property("tone");
        if (tone.isValid())
            pickerForeground(label, NamedColors::color(NamedColor(tone.toInt()), palette()));
        const QVariant link = label->property("linkURL");
        if (link.isValid())
            label->setText(pickerLinkHTML(label->property("linkText").toString(), link.toString(), palette()));
    }
    refreshStatus();
}

// Loads on each showing, because a provider change while the view was hidden loaded nothing.
void AIProviderPicker::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    loadModels(false);
}

// Stores a pending base URL, so leaving the page within the pause does not lose it.
void AIProviderPicker::hideEvent(QHideEvent *event) {
    flushBaseURL();
    QWidget::hideEvent(event);
}

// A running timer means an edit that is not yet stored; without one there is nothing to write.
void AIProviderPicker::flushBaseURL() {
    if (m_baseURLPause->isActive())
        storeBaseURL();
}

// Stops the timer before writing. The compatibleBaseURLChanged handler leaves the field alone
// while the timer runs, so stopping it first lets the trimmed address be shown in place of the
// typed one. Without a model or a URL field nothing is stored.
void AIProviderPicker::storeBaseURL() {
    m_baseURLPause->stop();
    if (m_model && m_baseURL)
        providers()->setCompatibleBaseURL(m_baseURL->text().trimmed());
}

// Flushes first, because the provider change rebuilds the details, which stops the timer and drops
// the field with the unsaved text. The message and the typed key belong to the previous choice and
// are cleared, also when the same card is clicked again. The compatible back end gets its preset's
// address only if none is stored, so an address of the user's own survives switching back and
// forth.
void AIProviderPicker::select(AIProvider provider) {
    flushBaseURL();
    providers()->setProvider(provider);
    m_message.reset();
    setKey(QString());
    if (provider == AIProvider::OpenAICompatible && providers()->compatibleBaseURL().isEmpty())
        applyPreset(providers()->compatiblePreset());
    refreshStatus();
}

// Drops a pending typed address by stopping the timer; otherwise it would overwrite the preset's
// address when the pause ended. A preset without an address, or a name not in the list, leaves the
// stored one in place.
void AIProviderPicker::applyPreset(const QString &name) {
    m_baseURLPause->stop();
    providers()->setCompatiblePreset(name);
    for (const CompatiblePreset &preset : CompatiblePreset::all())
        if (preset.name == name) {
            if (!preset.baseURL.isEmpty())
                providers()->setCompatibleBaseURL(preset.baseURL);
            break;
        }
    // Sets the field directly, because it may hold unsaved typing even when the stored address did
    // not change.
    if (m_baseURL && m_baseURL->text() != providers()->compatibleBaseURL())
        m_baseURL->setText(providers()->compatibleBaseURL());
    refreshBaseURLProblem();
}

// The page where a key can be had, or nothing where the key row has no link to show. For the
// compatible back end it depends on the chosen service; a service not in the preset list has none.
std::optional<QString> AIProviderPicker::keyURL(AIProvider provider) const {
    switch (provider.value()) {
    case AIProvider::Anthropic:
        return ProviderLinks::anthropicKeys;
    case AIProvider::OpenAI:
        return ProviderLinks::openAIKeys;
    case AIProvider::Gemini:
        return ProviderLinks::geminiKeys;
    case AIProvider::OpenAICompatible:
        for (const CompatiblePreset &preset : CompatiblePreset::all())
            if (preset.name == providers()->compatiblePreset())
                return preset.keyURL;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The one way the typed key changes, keeping m_key, the field and the button in step. While
// typing, the field already holds this text and is not set again, which would move the cursor.
// setText() does not emit textEdited, so this does not call itself.
void AIProviderPicker::setKey(const QString &key) {
    m_key = key;
    if (m_keyField && m_keyField->text() != key)
        m_keyField->setText(key);
    refreshButtons();
}

// With no back end chosen, no card is marked.
void AIProviderPicker::refreshCards() {
    const std::optional<AIProvider> chosen = providers()->provider();
    for (ProviderCard *card : m_cards)
        card->setSelected(chosen && *chosen == card->provider());
}

// Keeps text and URL as properties, so changeEvent can build the HTML again in the new link colour
// and refreshKeyRow() can point the link elsewhere. The label starts as a child of the details
// box; callers move it into their row.
QLabel *AIProviderPicker::linkLabel(const QString &text, const QString &url) {
    auto *label = new QLabel(pickerLinkHTML(text, url, palette()), m_details);
    label->setProperty("linkText", text);
    label->setProperty("linkURL", url);
    label->setObjectName(QStringLiteral("link:") + text);
    label->setTextFormat(Qt::RichText);
    label->setFont(Fonts::system(11));
    label->setToolTip(url);
    connect(label, &QLabel::linkActivated, this, [](const QString &link) { LinkOpener::open(QUrl(link)); });
    return label;
}

// Replaces the whole content of the box for the chosen back end. An address still waiting for its
// pause is dropped here, so callers that want to keep it must flush first, as select() does.
void AIProviderPicker::buildDetails() {
    m_baseURLPause->stop();
    while (QLayoutItem *item = m_detailsLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            delete l;
        delete item;
    }
    // The old widgets go later; nothing may reach them now.
    for (QWidget *child : m_details->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->hide();
    // Cleared pointers tell the refresh methods which parts the new back end has: Claude Code, for
    // example, gets no key field, so refreshKeyRow() returns at once for it.
    m_keyField.clear();
    m_checkButton.clear();
    m_service.clear();
    m_baseURL.clear();
    m_baseURLProblem.clear();
    m_keyElsewhere.clear();
    m_keyLink.clear();
    m_fast = {};
    m_smart = {};

    const std::optional<AIProvider> chosen = providers()->provider();
    // Without a choice the box is hidden and stays empty.
    m_details->setVisible(chosen.has_value());
    if (!chosen)
        return;
    const AIProvider provider = *chosen;
    switch (provider.value()) {
    case AIProvider::OpenAI:
    case AIProvider::Gemini:
    case AIProvider::Anthropic: {
        const QString prefix = provider == AIProvider::OpenAI   ? ProviderLinks::openAIKeyPrefix
                               : provider == AIProvider::Gemini ? ProviderLinks::geminiKeyPrefix
                                                                : ProviderLinks::anthropicKeyPrefix;
        m_detailsLayout->addWidget(keyRow(provider, prefix));
        m_detailsLayout->addWidget(modelFields());
        break;
    }
    case AIProvider::OpenAICompatible: {
        auto *serviceRow = new QWidget(m_details);
        auto *serviceLayout = new QHBoxLayout(serviceRow);
        serviceLayout->setContentsMargins(0, 0, 0, 0);
        serviceLayout->addWidget(new QLabel(tr("Service"), serviceRow));
        m_service = new QComboBox(serviceRow);
        m_service->setObjectName(QStringLiteral("service"));
        for (const CompatiblePreset &preset : CompatiblePreset::all())
            m_service->addItem(preset.name, preset.name);
        m_service->setCurrentIndex(m_service->findData(providers()->compatiblePreset()));
        // activated comes only from the user's choice, so setting the index from the stored preset
        // does not apply that preset again.
        connect(m_service, &QComboBox::activated, this, [this](int index) {
            applyPreset(m_service->itemData(index).toString());
        });
        serviceLayout->addWidget(m_service, 1);
        m_detailsLayout->addWidget(serviceRow);

        m_baseURL = new QLineEdit(providers()->compatibleBaseURL(), m_details);
        m_baseURL->setObjectName(QStringLiteral("baseURL"));
        m_baseURL->setPlaceholderText(tr("Base URL (…/v1)"));
        // textEdited is not emitted by setText(), so only typing starts the pause. The problem
        // text follows at once, before the address is stored.
        connect(m_baseURL, &QLineEdit::textEdited, this, [this] {
            m_baseURLPause->start();
            refreshBaseURLProblem();
        });
        // Enter or leaving the field stores the address without waiting for the pause.
        connect(m_baseURL, &QLineEdit::editingFinished, this, &AIProviderPicker::flushBaseURL);
        m_detailsLayout->addWidget(m_baseURL);
        m_baseURLProblem = pickerCaption(QString(), m_details);
        m_baseURLProblem->setObjectName(QStringLiteral("baseURLProblem"));
        // Replaces the secondary tone that pickerCaption set, both as colour and as property.
        pickerTone(m_baseURLProblem, NamedColor::Orange, palette());
        m_detailsLayout->addWidget(m_baseURLProblem);
        refreshBaseURLProblem();

        m_detailsLayout->addWidget(keyRow(provider, tr("API key (if the service needs one)")));
        m_detailsLayout->addWidget(modelFields());
        break;
    }
    case AIProvider::ClaudeCode: {
        m_detailsLayout->addWidget(pickerText(
            tr("Uses the claude command on this computer and the connectors you've set up in Claude."), 12, m_details));
        auto *row = new QWidget(m_details);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        m_checkButton = new QPushButton(tr("Check Claude Code"), row);
        m_checkButton->setObjectName(QStringLiteral("check"));
        connect(m_checkButton, &QPushButton::clicked, this, &AIProviderPicker::checkClaudeCode);
        layout->addWidget(m_checkButton);
        QLabel *link = linkLabel(tr("Install Claude Code"), ProviderLinks::claudeCode);
        link->setParent(row);
        layout->addWidget(link);
        layout->addStretch(1);
        m_detailsLayout->addWidget(row);
        break;
    }
    case AIProvider::Cursor: {
        auto *text = new QLabel(m_details);
        text->setWordWrap(true);
        text->setFont(Fonts::system(12));
        // Rich text is needed for the code tag in this sentence.
        text->setTextFormat(Qt::RichText);
        text->setText(tr("Uses Cursor's command-line agent with your Cursor plan and the MCP servers set up in Cursor. "
                         "Sign in once with <code>cursor-agent login</code>, or paste a Cursor API key."));
        m_detailsLayout->addWidget(text);
        auto *row = new QWidget(m_details);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        // The key is optional here, so there is no fixed placeholder property; refreshKeyRow()
        // sets the text for this back end separately.
        m_keyField = new QLineEdit(row);
        m_keyField->setObjectName(QStringLiteral("key"));
        m_keyField->setEchoMode(QLineEdit::Password);
        connect(m_keyField, &QLineEdit::textEdited, this, [this](const QString &t) { setKey(t); });
        layout->addWidget(m_keyField, 1);
        m_checkButton = new QPushButton(tr("Check Cursor"), row);
        m_checkButton->setObjectName(QStringLiteral("check"));
        connect(m_checkButton, &QPushButton::clicked, this, &AIProviderPicker::checkCursor);
        layout->addWidget(m_checkButton);
        m_detailsLayout->addWidget(row);
        auto *links = new QWidget(m_details);
        auto *linksLayout = new QHBoxLayout(links);
        linksLayout->setContentsMargins(0, 0, 0, 0);
        for (QLabel *link : {linkLabel(tr("Install the Cursor CLI"), ProviderLinks::cursorCLI),
                              linkLabel(tr("Cursor API keys"), ProviderLinks::cursorAPIKeys)}) {
            link->setParent(links);
            linksLayout->addWidget(link);
        }
        linksLayout->addStretch(1);
        m_detailsLayout->addWidget(links);
        break;
    }
    case AIProvider::Hosted:
        // The maker's server: signing in to the account is the whole of it.
        m_detailsLayout->addWidget(m_screens.accountSignIn(*m_model, m_details));
        break;
    }
    // Made while the box is on screen: shown now, not at the layout's next turn.
    for (int i = 0; i < m_detailsLayout->count(); ++i)
        if (QWidget *w = m_detailsLayout->itemAt(i)->widget())
            w->show();
    // The typed key lives in m_key and outlasts a rebuild, so it is put back into the new field.
    if (m_keyField)
        m_keyField->setText(m_key);
    // Called last, when all widgets of this back end exist; each call skips the parts that are not
    // there.
    refreshModelFields();
    refreshKeyRow();
    refreshButtons();
}

// Builds the key field, its button and the notes for the back ends that take an API key. It sets
// m_keyField, m_checkButton and m_keyLink, so the box can hold one such row at a time.
QWidget *AIProviderPicker::keyRow(AIProvider provider, const QString &placeholder) {
    auto *box = new QWidget(m_details);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    m_keyField = new QLineEdit(box);
    m_keyField->setObjectName(QStringLiteral("key"));
    m_keyField->setEchoMode(QLineEdit::Password);
    // Kept on the field, because refreshKeyRow() switches between this text and the one for a
    // saved key.
    m_keyField->setProperty("placeholderWithoutKey", placeholder);
    connect(m_keyField, &QLineEdit::textEdited, this, [this](const QString &t) { setKey(t); });
    connect(m_keyField, &QLineEdit::returnPressed, this, [this] {
        // Enter obeys the same conditions as the button, so it cannot start a check without a key
        // where one is needed.
        if (m_checkButton && m_checkButton->isEnabled())
            verify();
    });
    row->addWidget(m_keyField, 1);
    // A single ampersand would mark a shortcut letter; two show as one.
    m_checkButton = new QPushButton(tr("Verify && save"), box);
    m_checkButton->setObjectName(QStringLiteral("check"));
    connect(m_checkButton, &QPushButton::clicked, this, &AIProviderPicker::verify);
    row->addWidget(m_checkButton);
    column->addLayout(row);

    // Only the compatible back end can point to different servers, so only it has a note about a
    // key saved for another one.
    if (provider == AIProvider::OpenAICompatible) {
        m_keyElsewhere = pickerCaption(QString(), box);
        m_keyElsewhere->setObjectName(QStringLiteral("keyElsewhere"));
        pickerTone(m_keyElsewhere, NamedColor::Orange, palette());
        column->addWidget(m_keyElsewhere);
    }

    auto *notes = new QHBoxLayout;
    notes->setSpacing(4);
    // The compatible service's page follows the service menu (refreshKeyRow).
    m_keyLink = linkLabel(tr("Get an API key"), keyURL(provider).value_or(QString()));
    m_keyLink->setParent(box);
    notes->addWidget(m_keyLink);
    QLabel *stored = pickerCaption(tr("· Stored only in your computer's keyring"), box);
    stored->setWordWrap(false);
    notes->addWidget(stored);
    notes->addStretch(1);
    column->addLayout(notes);
    return box;
}

// Updates the placeholder, the key link and the note from the settings. It shows only whether a
// key is saved and does not put the saved key into the field. It ends with refreshButtons(), since
// a saved key can enable the check.
void AIProviderPicker::refreshKeyRow() {
    const std::optional<AIProvider> chosen = providers()->provider();
    if (!chosen || !m_keyField)
        return;
    if (*chosen == AIProvider::Cursor)
        m_keyField->setPlaceholderText(providers()->hasKey(AIProvider::Cursor) ? keySavedPlaceholder
                                                                                : tr("Cursor API key (optional)"));
    else
        m_keyField->setPlaceholderText(providers()->hasKey(*chosen)
                                           ? keySavedPlaceholder
                                           : m_keyField->property("placeholderWithoutKey").toString());
    if (m_keyLink) {
        const std::optional<QString> url = keyURL(*chosen);
        m_keyLink->setProperty("linkURL", url.value_or(QString()));
        m_keyLink->setText(pickerLinkHTML(tr("Get an API key"), url.value_or(QString()), palette()));
        m_keyLink->setToolTip(url.value_or(QString()));
        // The link is hidden when the service has no key page, so the empty URL set above is not
        // offered for a click.
        m_keyLink->setVisible(url.has_value());
    }
    if (m_keyElsewhere) {
        const bool elsewhere = providers()->compatibleKeyElsewhere();
        // The saved key stays with the server it was checked against; this one gets its own.
        m_keyElsewhere->setText(elsewhere ? tr("The saved key is for %1, so it isn't sent here. Paste this service's "
                                               "key if it needs one.")
                                                .arg(providers()->compatibleKeyOrigin())
                                          : QString());
        m_keyElsewhere->setVisible(elsewhere);
    }
    refreshButtons();
}

// Judges the text in the field and not the stored address, so the message keeps up with typing
// during the pause.
void AIProviderPicker::refreshBaseURLProblem() {
    if (!m_baseURLProblem || !m_baseURL)
        return;
    const std::optional<QString> problem = ProviderSettings::baseURLProblem(m_baseURL->text());
    m_baseURLProblem->setText(problem.value_or(QString()));
    m_baseURLProblem->setVisible(problem.has_value());
}

// Sets the check button's label and whether it can be pressed. A running check disables it. So
// does a missing key, neither typed nor saved, for a back end that uses an API, except the
// compatible one, whose service may need no key.
void AIProviderPicker::refreshButtons() {
    if (!m_checkButton)
        return;
    const std::optional<AIProvider> chosen = providers()->provider();
    const bool claude = chosen && *chosen == AIProvider::ClaudeCode;
    const bool cursor = chosen && *chosen == AIProvider::Cursor;
    m_checkButton->setText(m_checking ? tr("Checking…")
                           : claude   ? tr("Check Claude Code")
                           : cursor   ? tr("Check Cursor")
                                      : tr("Verify && save"));
    bool enabled = !m_checking;
    if (chosen && chosen->usesAPI() && *chosen != AIProvider::OpenAICompatible && m_key.isEmpty() &&
        !providers()->hasKey(*chosen))
        enabled = false;
    m_checkButton->setEnabled(enabled);
}

// Builds a menu and a text field for each of the two tiers. Both are created at once;
// refreshModelFields() then shows the menu when a model list is known and the text field when it
// is not.
QWidget *AIProviderPicker::modelFields() {
    auto *row = new QWidget(m_details);
    row->setObjectName(QStringLiteral("modelFields"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto field = [this, row, layout](const QString &tier, const QString &label, ModelField &out) {
        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(pickerCaption(label, row));
        out.menu = new QComboBox(row);
        out.menu->setObjectName(tier + QStringLiteral("Menu"));
        // The width comes from a fixed 12 characters rather than the longest entry, so long model
        // ids do not widen the row.
        out.menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        out.menu->setMinimumContentsLength(12);
        connect(out.menu, &QComboBox::activated, this,
                [this, tier, menu = out.menu](int index) { setModel(tier, menu->itemText(index)); });
        out.text = new QLineEdit(row);
        out.text->setObjectName(tier + QStringLiteral("Text"));
        out.text->setPlaceholderText(tr("model id"));
        // Stores the id on each edit; there is no pause as for the base URL.
        connect(out.text, &QLineEdit::textEdited, this, [this, tier](const QString &id) { setModel(tier, id); });
        column->addWidget(out.menu);
        column->addWidget(out.text);
        layout->addLayout(column, 1);
    };
    field(QStringLiteral("fast"), tr("Fast model (hints)"), m_fast);
    field(QStringLiteral("smart"), tr("Smart model (research, recaps)"), m_smart);
    auto *reload = new QToolButton(row);
    reload->setObjectName(QStringLiteral("reload"));
    reload->setAutoRaise(true);
    reload->setToolTip(tr("Reload the list of models"));
    reload->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise"), NamedColors::color(NamedColor::SecondaryLabel)));
    // Falls back to a text sign when the icon is not available, so the button is not blank.
    if (reload->icon().isNull())
        reload->setText(QStringLiteral("↻"));
    connect(reload, &QToolButton::clicked, this, [this] { loadModels(true); });
    layout->addWidget(reload, 0, Qt::AlignBottom);
    return row;
}

// Shows the stored model of each tier, in the menu or in the text field. It does nothing for a
// tier whose widgets are missing, as with back ends that have no model fields.
void AIProviderPicker::refreshModelFields() {
    const QStringList available = providers()->availableModels();
    for (const auto &[tier, field] :
         {std::pair<QString, ModelField *>{QStringLiteral("fast"), &m_fast}, {QStringLiteral("smart"), &m_smart}}) {
        if (!field->menu || !field->text)
            continue;
        const QString current = providers()->modelSetting(tier);
        const bool listed = !available.isEmpty();
        field->menu->setVisible(listed);
        field->text->setVisible(!listed);
        if (listed) {
            const QSignalBlocker quiet(field->menu);
            // The stored model, when the list lacks it, is shown first, ahead of the list.
            const bool known = available.contains(current);
            // With three listed models and a stored one that is not among them, four entries are
            // expected: the stored one at 0 and the list from 1.
            const int expected = int(available.size()) + (known ? 0 : 1);
            const bool same = field->menu->count() == expected &&
                              field->menu->itemText(known ? 0 : 1) == available.value(0) &&
                              (known || field->menu->itemText(0) == current);
            if (!same) {
                field->menu->clear();
                if (!known)
                    field->menu->addItem(current);
                field->menu->addItems(available);
            }
            // A listed model is selected at its place in the list; an unlisted one always sits at
            // 0.
            field->menu->setCurrentIndex(known ? int(available.indexOf(current)) : 0);
        } else if (field->text->text() != current && !field->text->hasFocus()) {
            // The focus test keeps a refresh from rewriting the field while the user is typing in
            // it.
            field->text->setText(current);
        }
    }
}

// Stores both tiers whichever one changed. The other tier is read before the first write, so that
// write cannot alter the value put back.
void AIProviderPicker::setModel(const QString &tier, const QString &id) {
    ProviderSettings *p = providers();
    if (tier == u"fast") {
        const QString smart = p->modelSetting(QStringLiteral("smart"));
        p->setFastModel(id);
        p->setSmartModel(smart);
    } else {
        const QString fast = p->modelSetting(QStringLiteral("fast"));
        p->setFastModel(fast);
        p->setSmartModel(id);
    }
    // Comes after both writes, so whoever reads the settings because of it finds the pair
    // complete.
    p->bumpModelRevision();
}

// Does nothing while the view is hidden, with no back end chosen, or for one that has no list to
// offer here. `force` is true only from the reload button; showing the view and changing the
// provider pass false.
void AIProviderPicker::loadModels(bool force) {
    if (!m_model || !isVisible())
        return;
    const std::optional<AIProvider> chosen = providers()->provider();
    if (!chosen || !chosen->usesAPI() || *chosen == AIProvider::Hosted)
        return;
    // The model drops a list that comes back after the provider changed.
    QCoro::connect(providers()->loadModels(force), this, [] {});
}

// The result of the last check goes before the general ready text: after a failed check the
// failure shows in orange even if the settings count as configured. With neither, the whole row is
// hidden.
void AIProviderPicker::refreshStatus() {
    const bool configured = m_model && providers()->isConfigured();
    const QColor green = NamedColors::color(NamedColor::Green, palette());
    const QColor orange = NamedColors::color(NamedColor::Orange, palette());
    QString text;
    bool ok = false;
    if (m_message) {
        text = *m_message;
        ok = m_ok;
    } else if (configured) {
        text = readyText;
        ok = true;
    }
    m_statusRow->setVisible(!text.isEmpty());
    m_status->setText(text);
    pickerForeground(m_status, ok ? green : orange);
    m_statusIcon->setPixmap(statusPixmap(ok, ok ? green : orange, 16, devicePixelRatioF()));
}

// Tests isHidden() and not isVisible(), so the text is also right while the picker itself is not
// on screen.
QString AIProviderPicker::statusText() const { return m_statusRow->isHidden() ? QString() : m_status->text(); }

// Runs one check from start to result. The busy flag is set and the old message cleared before the
// work starts, so the button is disabled from the beginning. The continuation is tied to this
// view. An absent value from the work means success; a value is the failure text to show.
void AIProviderPicker::run(Work work) {
    m_checking = true;
    m_message.reset();
    refreshButtons();
    refreshStatus();
    QCoro::connect(work(), this, [this](std::optional<QString> failure) {
        // Reset before the refreshes below, which read it for the button's label and state.
        m_checking = false;
        m_ok = !failure;
        if (failure) {
            m_message = *failure;
        } else {
            const std::optional<AIProvider> chosen = providers()->provider();
            m_message = chosen && chosen->usesAPI()
                            ? tr("Connected. Using %1 for hints.").arg(providers()->modelSetting(QStringLiteral("fast")))
                            : connectedText;
            // The typed key is cleared only after success; after a failure it stays in the field,
            // so it can be corrected.
            setKey(QString());
        }
        refreshButtons();
        refreshKeyRow();
        refreshStatus();
        // The result sits under the details, often below the visible part of the step.
        SetupParts::scrollIntoView(m_statusRow);
        // Emitted last, when the message, buttons and status already show the result.
        Q_EMIT checkFinished();
    });
}

// Reached by the button and by Enter, so it guards against a second check itself. The base URL is
// flushed first, so that the check does not run with an address older than the one in the field.
void AIProviderPicker::verify() {
    if (m_checking)
        return;
    flushBaseURL();
    QPointer<AppModel> model = m_model;
    // An empty field is passed as no key, not as an empty one; this happens when a saved key or a
    // service without a key allowed the check.
    const std::optional<QString> key = m_key.isEmpty() ? std::nullopt : std::optional<QString>(m_key);
    run([model, key]() -> QCoro::Task<std::optional<QString>> {
        return model->providers()->verifyProvider(key, &model->runners());
    });
}

// Takes nothing from the view, as this back end has no key field.
void AIProviderPicker::checkClaudeCode() {
    if (m_checking)
        return;
    QPointer<AppModel> model = m_model;
    run([model]() { return model->providers()->testClaudeCode(&model->runners()); });
}

// Passes the key as typed, empty included, because a key is optional for this back end.
void AIProviderPicker::checkCursor() {
    if (m_checking)
        return;
    QPointer<AppModel> model = m_model;
    const QString key = m_key;
    run([model, key]() { return model->providers()->testCursor(key, &model->runners()); });
}

} // namespace doduvadiv::app
