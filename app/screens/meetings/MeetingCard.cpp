/*
 * Shows one meeting as a clickable card that can be rebound to another record. show() copies the
 * record's texts, terms, suggestion and counts into the card. Title, date, excerpt, terms and
 * divider are painted directly, while the sample tag, suggestion row and footer are child widgets.
 * The column holds spacers where text is painted, and the geometry helpers work out the same
 * places again from the card's size. Painting and the accessibility classes both read those
 * helpers, so spacers, helpers and cardHeight() must change together. Hover runs on a spring that
 * scales the frame alone.
 */
#include "screens/meetings/MeetingCard.h"

#include "model/AppModel.h"
#include "model/meetings/Format.h"
#include "model/meetings/MeetingRules.h"
#include "widgets/SampleTag.h"
#include "records/SampleMeeting.h"
#include "widgets/ClampedText.h"
#include "widgets/MeetingParts.h"
#include "widgets/SpacePicker.h"
#include "widgets/Chip.h"
#include "widgets/ChipFlow.h"
#include "widgets/NamedColors.h"
#include "widgets/Spring.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/PixmapCache.h"
#include "widgets/paint/RasterBands.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// Read by the column's spacer, by chipArea() and by cardHeight(), so the reserved, painted and
// predicted heights stay equal.
constexpr int kCardChipHeight = 52;
// cardHeight() repeats this 28 as a plain number; change both together.
constexpr int kTileSize = 28;
constexpr int kChipSpacing = 6;
constexpr int kCardRadius = 16;
// Room around the surface for the shadow and the hover growth.
constexpr int kInsetX = 8, kInsetTop = 4, kInsetBottom = 12;

// The application's square: a gradient of the accent and its symbol in white.
// A grid of cards has a few tints and symbols: each drawn once, then copied.
// Filled on every paint, the graded, rounded square is more spans than Qt's
// raster engine fills on this thread: each card waited for its pool.
QPixmap cardTile(const QString &app, const QPalette &palette, qreal ratio) {
    const QSize size(kTileSize, kTileSize);
    const QColor c = MeetingParts::tint(MeetingRules::accent(app), palette);
    const QString symbol = Format::appSymbol(app);
    // The key names every input of the drawing: size, pixel ratio, tint and symbol. Anything new
    // that alters the picture must join it, or a tile cached for other values would come back.
    return PixmapCache::drawn(PaintKey("meetingCardTile") << size << ratio << c << symbol, size, ratio, Qt::transparent,
                              [&](QPainter &p) {
                                  p.setRenderHint(QPainter::Antialiasing);
                                  const QRect rect(QPoint(0, 0), size);
                                  QLinearGradient g(0, 0, 0, size.height());
                                  g.setColorAt(0, c.lighter(115));
                                  g.setColorAt(1, c);
                                  QPainterPath path;
                                  path.addRoundedRect(QRectF(rect), 8, 8);
                                  RasterBands::paint(p, rect, [&] { p.fillPath(path, g); },
                                                     RasterBands::roundEndSpansPerRow);
                                  // Integer division places the symbol: (28 - 15) / 2 is 6, which
                                  // leaves 6 px before it and 7 after.
                                  const int s = 15;
                                  p.drawPixmap((size.width() - s) / 2, (size.height() - s) / 2,
                                               Symbols::pixmap(symbol, s, Qt::white, ratio));
                              });
}

// A meeting's start as its card shows it, kept by start time: every search
// binds cards afresh, and the text changes only with the locale.
QString cardDateText(const QDateTime &start, const QLocale &locale) {
    constexpr qsizetype kept = 4096;
    static QLocale textsLocale = locale;
    static QHash<qint64, QString> texts;
    // The size is tested before the insert, so the table reaches 4097 entries and the next call
    // empties it whole. A changed locale empties it too, since the key holds the time alone.
    if (locale != textsLocale || texts.size() > kept) {
        textsLocale = locale;
        texts.clear();
    }
    const qint64 at = start.toMSecsSinceEpoch();
    auto it = texts.constFind(at);
    if (it == texts.cend())
        it = texts.insert(at, MeetingRules::cardDate(start, locale));
    // Handed out as a copy: a reference into the table would dangle after a later clear or rehash.
    return *it;
}

// The symbol is drawn by the card's recolour().
QLabel *cardIconLabel(QWidget *parent, QHBoxLayout *row, QLabel **text) {
    // Gives back the icon label and, through text, the label beside it. Both belong to parent,
    // which must be the widget whose layout holds row; the people pair passes its own box so that
    // both hide with it.
    auto *icon = new QLabel(parent);
    *text = MeetingParts::plain(QString(), TextStyles::caption(), parent);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(3);
    pair->addWidget(icon);
    pair->addWidget(*text);
    row->addLayout(pair);
    return icon;
}

} // namespace

namespace {

// One text the card draws, to assistive tools as the label it was before the
// card drew it: its text is its name.
class CardPartAccessible : public QAccessibleInterface {
public:
    // Keeps a position in drawnParts(), not a text, so after the card is rebound the same
    // interface reports the new text at that position.
    CardPartAccessible(MeetingCard *card, int part) : m_card(card), m_part(part) {}
    bool isValid() const override { return m_card; }
    // No QObject stands behind a painted text; the interface is known by the id it is registered
    // under in CardAccessible::child().
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_card ? m_card->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_card.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const std::optional<MeetingCard::Part> p = part();
        return t == QAccessible::Name && p ? p->text : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        const std::optional<MeetingCard::Part> p = part();
        // The part's rectangle is in card coordinates, while assistive tools expect screen
        // coordinates.
        return p ? QRect(m_card->mapToGlobal(p->rect.topLeft()), p->rect.size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        // Also invisible when the card now draws fewer parts than this one's index, since the
        // interface outlives the term it was made for.
        s.invisible = !m_card || !m_card->isVisible() || !part();
        return s;
    }

private:
    // Looks the part up afresh at each question. After a meeting with five terms the card has 3 +
    // 5 = 8 parts; rebound to one with two terms it has 5, and indexes 5 to 7 then give nothing.
    std::optional<MeetingCard::Part> part() const {
        if (!m_card)
            return std::nullopt;
        const QList<MeetingCard::Part> parts = m_card->drawnParts();
        return m_part < parts.size() ? std::optional(parts[m_part]) : std::nullopt;
    }
    QPointer<MeetingCard> m_card;
    int m_part;
};

// The card with the texts it draws as its first children, then its buttons.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(MeetingCard *card) : QAccessibleWidget(card) {}
    // The parts have no object whose destruction would remove them from Qt's accessibility
    // registry, so their ids are released here.
    ~CardAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return parts() + QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override {
        if (index < 0)
            return nullptr;
        // Indexes past the painted texts belong to the child widgets: with 5 parts, index 6 is
        // widget child 1.
        if (index >= parts())
            return QAccessibleWidget::child(index - parts());
        // Fills every position up to the index asked for, so that an id's place in m_parts equals
        // its part number. Asking for part 4 first makes parts 0 to 4.
        while (m_parts.size() <= index)
            m_parts << QAccessible::registerAccessibleInterface(
                new CardPartAccessible(static_cast<MeetingCard *>(widget()), int(m_parts.size())));
        return QAccessible::accessibleInterface(m_parts[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        // Stops at the smaller count: parts not yet asked for have no id, and ids beyond the texts
        // now drawn are no longer children.
        for (int i = 0; i < std::min(int(m_parts.size()), parts()); ++i)
            if (QAccessible::accessibleInterface(m_parts[i]) == child)
                return i;
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : parts() + widgetIndex;
    }

private:
    // The cast relies on cardAccessible(), which makes this class for a MeetingCard and nothing
    // else.
    int parts() const { return int(static_cast<MeetingCard *>(widget())->drawnParts().size()); }
    mutable QList<QAccessible::Id> m_parts; // made as they are asked for, kept while the card lives
};

// Qt offers objects of other classes to this factory as well; null leaves them to the other
// factories.
QAccessibleInterface *cardAccessible(const QString &, QObject *object) {
    if (auto *card = qobject_cast<MeetingCard *>(object))
        return new CardAccessible(card);
    return nullptr;
}

} // namespace

MeetingCard::MeetingCard(QWidget *parent) : QWidget(parent) {
    // A static initialiser runs once per process, so the factory is installed with the first card
    // and not again for each later one.
    static const bool accessible = [] {
        QAccessible::installFactory(cardAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_Hover);
    // Tab reaches the card, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QStringLiteral("button"));
    m_column = new QVBoxLayout(this);
    // 16 px of padding inside the surface, plus the insets that lie outside it. contents() reads
    // these margins back, so painted text and laid-out widgets share their edges.
    m_column->setContentsMargins(16 + kInsetX, 16 + kInsetTop, 16 + kInsetX, 16 + kInsetBottom);
    m_column->setSpacing(10);

    // The header, excerpt, terms and divider are drawn by the card: their room
    // in the column, each with the spacing after it (a layout puts none beside spacers).
    m_title.setMaxLines(1);
    // Three lines, as many as the excerpt's spacer, excerptArea() and cardHeight() allow for.
    m_excerpt.setMaxLines(3);
    m_sample = new SampleTag(this);
    m_sample->hide();
    const int spacing = m_column->spacing();
    // Kept in a member because changeEvent() resizes it when the font changes. The order of the
    // items from here on is the order in which excerptArea() and chipArea() stack their boxes.
    m_headerSpace = new QSpacerItem(0, headerHeight() + spacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->addItem(m_headerSpace);
    m_column->addItem(new QSpacerItem(0, QFontMetrics(TextStyles::callout()).lineSpacing() * 3 + spacing,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_column->addItem(new QSpacerItem(0, kCardChipHeight + spacing, QSizePolicy::Minimum, QSizePolicy::Fixed));
    // Cards of one grid line share its height: the space goes above the divider.
    m_column->addStretch(1);
    m_column->addItem(new QSpacerItem(0, 1 + spacing, QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_suggestion = new QWidget(this);
    auto *sRow = new QHBoxLayout(m_suggestion);
    sRow->setContentsMargins(0, 0, 0, 0);
    sRow->setSpacing(6);
    m_sparkle = new QLabel(m_suggestion);
    sRow->addWidget(m_sparkle);
    m_suggestionText = new QLabel(m_suggestion);
    // Rich text, for the bold space name; show() must therefore escape whatever name it puts in.
    m_suggestionText->setTextFormat(Qt::RichText);
    m_suggestionText->setFont(TextStyles::caption());
    sRow->addWidget(m_suggestionText, 1);
    sRow->addSpacing(4);
    auto tool = [this] {
        auto *b = new QToolButton(m_suggestion);
        b->setAutoRaise(true);
        b->setIconSize({12, 12});
        b->setFixedSize(22, 22);
        return b;
    };
    m_accept = tool();
    m_dismiss = tool();
    m_dismiss->setToolTip(QStringLiteral("Not this space"));
    sRow->addWidget(m_accept);
    sRow->addWidget(m_dismiss);
    // A fixed height makes height() correct before the layout has run, which the divider's
    // position in paintFace() depends on. cardHeight() counts the same 22.
    m_suggestion->setFixedHeight(22);
    m_column->addWidget(m_suggestion);

    auto *footer = m_footer = new QHBoxLayout;
    footer->setSpacing(12);
    // Starts without a model or meeting; show() supplies both through setMeeting().
    m_spaceButton = new SpacePicker(nullptr, QString(), std::nullopt, this);
    footer->addWidget(m_spaceButton);
    // Each icon is stored with its symbol's name so that recolour() can draw it again in the
    // current colour.
    m_footerSymbols.append({cardIconLabel(this, footer, &m_hints), QStringLiteral("lightbulb")});
    m_footerSymbols.append({cardIconLabel(this, footer, &m_words), QStringLiteral("text.alignleft")});
    m_peopleBox = new QWidget(this);
    auto *peopleRow = new QHBoxLayout(m_peopleBox);
    peopleRow->setContentsMargins(0, 0, 0, 0);
    m_footerSymbols.append({cardIconLabel(m_peopleBox, peopleRow, &m_people), QStringLiteral("person.2")});
    footer->addWidget(m_peopleBox);
    footer->addStretch(1);
    m_chevron = new QLabel(this);
    footer->addWidget(m_chevron);
    m_column->addLayout(footer);

    // Must follow the creation of the labels and buttons above, as it uses them without testing
    // for null.
    recolour();
    // Hands the change to m_answer when one is set, which then decides when to run it; otherwise
    // the change is applied at once.
    auto answer = [this](const std::function<void()> &apply) {
        if (m_answer)
            m_answer(apply);
        else
            apply();
    };
    connect(m_accept, &QToolButton::clicked, this, [this, answer] {
        if (!m_model)
            return;
        // The record and its suggestion are looked up again at the click, not taken from what
        // show() displayed. If the meeting is gone or no suggestion stands any more, nothing
        // happens.
        const MeetingRecord *m = m_model->meetings()->find(m_id);
        if (!m)
            return;
        // Model, meeting id and space are captured by value: m_answer may run the action later,
        // when the card could already show another meeting.
        if (const auto s = m_model->workspaceItems()->spaceSuggestion(*m))
            answer([model = m_model, id = m_id, space = s->space.id] {
                if (model)
                    model->workspaceItems()->move(id, space);
            });
    });
    connect(m_dismiss, &QToolButton::clicked, this, [this, answer] {
        if (m_model)
            answer([model = m_model, id = m_id] {
                if (model)
                    model->settings()->dismissSpaceSuggestion(id);
            });
    });
}

void MeetingCard::show(const MeetingRecord &meeting, bool summarizing, const std::optional<Space> &space,
                       const std::optional<SpaceSuggester::Suggestion> &suggestion, AppModel *model,
                       std::optional<qint64> words) {
    // Must be read before any member changes, since tellChangedParts() compares it with the
    // result. The list measures every term, so it is built only while an assistive tool is active.
    const QList<Part> toldBefore = QAccessible::isActive() ? drawnParts() : QList<Part>();
    m_id = meeting.id;
    m_app = meeting.app;
    m_model = model;
    const QString title = meeting.displayTitle();
    // The painted title has one line, so line breaks become spaces. The accessible name set
    // further down keeps the title unaltered.
    m_title.setText(QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    const bool sample = SampleMeeting::isSample(meeting);
    // isVisibleTo() ignores whether the card itself is on screen, so a card bound before it is
    // shown still compares correctly. The tag narrows the title, hence the new placement on a
    // change.
    if (sample != m_sample->isVisibleTo(this)) {
        m_sample->setVisible(sample);
        placeHeader();
    }
    const QDateTime now = model ? model->now() : QDateTime::currentDateTimeUtc();
    // The shaped line is dropped only when the text differs, so binding the same meeting again
    // keeps it.
    if (QString date = cardDateText(meeting.startedAt, locale()) + QStringLiteral(" \u00B7 ") +
                       Format::duration(MeetingRules::length(meeting, now));
        date != m_date) {
        m_date = std::move(date);
        m_dateLine.reset();
    }
    const MeetingRules::Excerpt ex = MeetingRules::excerpt(meeting, summarizing);
    // Italics are part of the font the excerpt was laid out with, so a switch discards that layout
    // even if the words stay the same.
    if (ex.italic != m_excerptItalic) {
        m_excerptItalic = ex.italic;
        m_excerpt.forget();
    }
    // Three lines are shown at most, so a long text is cut before it is laid out.
    m_excerpt.setText(ex.text.left(2000));

    // The chips of the last meeting shown take the new terms.
    const std::vector<Hint> terms = MeetingRules::chipHints(meeting.hints);
    // m_chips grows but does not shrink: five terms followed by two leave five faces with
    // m_chipCount at 2. Loops over the terms shown must stop at m_chipCount, as the faces beyond
    // it hold older meetings' terms.
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const QString text = terms[i].term.left(200).simplified();
        const QColor color = MeetingParts::tint(MeetingRules::chipTint(terms[i].unfamiliarity), palette());
        if (qsizetype(i) < m_chips.size())
            m_chips[qsizetype(i)].set(text, color);
        else
            m_chips.append(ChipFace(text, color));
    }
    m_chipCount = qsizetype(terms.size());
    update();

    // A meeting that already has a space gets no offer, and without a model the buttons could not
    // act on one.
    const bool offers = model && !meeting.spaceID && suggestion;
    m_suggestion->setVisible(offers);
    if (offers) {
        m_suggestionText->setText(QStringLiteral("Belongs in <b>") + suggestion->space.name.toHtmlEscaped() +
                                  QStringLiteral("</b>?"));
        m_suggestion->setToolTip(suggestion->reason);
        m_accept->setToolTip(QStringLiteral("Move it to ") + suggestion->space.name + QStringLiteral(". ") +
                             suggestion->reason + QStringLiteral("."));
    }
    // With a space but no model the picker still names the space, but is disabled.
    m_spaceButton->setVisible(model || space);
    m_spaceButton->setEnabled(model != nullptr);
    m_spaceButton->setMeeting(model, meeting.id, space);
    // Counts all the meeting's hints, whereas the chips show what chipHints() selects from them.
    m_hints->setText(QString::number(meeting.hints.size()));
    // Lines not read yet have no count to show.
    m_words->setText(meeting.wordCountKnown()
                         ? MeetingRules::wordsText(words ? *words : meeting.wordCount(), locale())
                         : QString());
    // Hides icon and number together, so a meeting without attendees shows no zero.
    m_peopleBox->setVisible(!meeting.attendees.isEmpty());
    m_people->setText(QString::number(meeting.attendees.size()));
    setAccessibleName(title);
    // Last, because it reads the card's new texts and geometry.
    if (QAccessible::isActive())
        tellChangedParts(toldBefore);
}

// Assistive tools hear of a rebound card's texts as they heard of its labels'.
void MeetingCard::tellChangedParts(const QList<Part> &before) {
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(this);
    if (!card)
        return;
    const QList<Part> now = drawnParts();
    // A different number of parts is reported as a reorder of the children, then the positions
    // both lists share are compared for new names. Going from 5 parts to 7 sends the reorder and
    // checks positions 0 to 4.
    if (now.size() != before.size()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    // The index serves as a child index too, because the painted parts come before the widgets in
    // CardAccessible.
    for (qsizetype i = 0; i < std::min(now.size(), before.size()); ++i)
        if (now[i].text != before[i].text)
            if (QAccessibleInterface *part = card->child(int(i))) {
                QAccessibleEvent renamed(part, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
}

void MeetingCard::changeEvent(QEvent *event) {
    // The icons are pixmaps with their colour drawn in, so a new palette means drawing them again.
    if (event->type() == QEvent::PaletteChange)
        recolour();
    // Shaped text depends on font and direction, so every kept shape is dropped here, including
    // those of chips not shown at present, which a later show() may reuse.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        m_title.forget();
        m_dateLine.reset();
        m_excerpt.forget();
        for (ChipFace &chip : m_chips)
            chip.forget();
        m_headerSpace->changeSize(0, headerHeight() + m_column->spacing(), QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A spacer's changeSize() does not tell its layout; without this the column would keep the
        // old header height.
        m_column->invalidate();
        placeHeader();
    }
    QWidget::changeEvent(event);
}

void MeetingCard::resizeEvent(QResizeEvent *event) {
    placeHeader();
    QWidget::resizeEvent(event);
}

namespace {

// The card's text styles, resolved against its own font as its parts' were.
QFont cardFont(const QFont &style, const QWidget *card) { return style.resolve(card->font()); }

} // namespace

QRect MeetingCard::contents() const { return rect().marginsRemoved(m_column->contentsMargins()); }

// Title line, 1 px and date line, but no less than the square: 20 + 1 + 15 gives 36, while 14 + 1
// + 11 is 26 and becomes 28.
int MeetingCard::headerHeight() const {
    const int title = QFontMetrics(cardFont(TextStyles::headline(), this)).lineSpacing();
    const int date = QFontMetrics(cardFont(TextStyles::caption(), this)).height();
    return std::max(kTileSize, title + 1 + date);
}

// The header: the square, then the title (beside the sample's tag) over the date.
namespace {
using Header = MeetingCard::Header;
Header headerOf(const QRect &contents, int height, int titleHeight, int dateHeight, const QWidget *tag) {
    Header h;
    h.tile = QRect(contents.left(), contents.top() + (height - kTileSize) / 2, kTileSize, kTileSize);
    // QRect::right() is the last pixel inside, hence the + 1; the 8 is the gap after the square.
    // With contents starting at 24 the square covers 24 to 51 and the text begins at 60.
    const int left = h.tile.right() + 1 + 8;
    const int width = contents.right() + 1 - left;
    int titleWidth = width;
    if (tag->isVisibleTo(tag->parentWidget())) {
        const QSize s = tag->sizeHint();
        // The tag takes its width from the title, which keeps at least 40 px. For a text width of
        // 216 and a tag of 50 the title gets 160 and the tag starts 166 px into the row. On a very
        // narrow card the 40 wins and the tag runs past the contents.
        titleWidth = std::max(40, width - 6 - s.width());
        h.tag = QRect(left + titleWidth + 6, contents.top() + (std::max(titleHeight, s.height()) - s.height()) / 2,
                      s.width(), s.height());
    }
    // Without a tag its rectangle is still the default, invalid one, and the title alone sets the
    // row's height.
    const int row = h.tag.isValid() ? std::max(titleHeight, h.tag.height()) : titleHeight;
    h.title = QRect(left, contents.top(), titleWidth, titleHeight);
    // The date takes the height left below the title row, but never less than its own line.
    h.date = QRect(left, contents.top() + row + 1, width, std::max(dateHeight, height - row - 1));
    return h;
}
} // namespace

// The tag is in no layout, so it has to be moved by hand whenever it appears, the card is resized
// or the font changes.
void MeetingCard::placeHeader() {
    if (!m_sample->isVisibleTo(this))
        return;
    m_sample->setGeometry(header().tag);
}

// Repeats the constructor's spacers in numbers: below the header and one spacing, three callout
// lines high. It uses the style's font unresolved, as the spacer does.
QRect MeetingCard::excerptArea() const {
    const QRect contents = this->contents();
    return QRect(contents.left(), contents.top() + headerHeight() + m_column->spacing(), contents.width(),
                 QFontMetrics(TextStyles::callout()).lineSpacing() * 3);
}

QRect MeetingCard::chipArea() const {
    const QRect excerpt = excerptArea();
    return QRect(excerpt.left(), excerpt.bottom() + 1 + m_column->spacing(), excerpt.width(), kCardChipHeight);
}

// One frame per term shown, in their order; callers index the result by chip. The box passed on
// has no height, so frames can lie below chipArea(), and callers cut them to it.
QList<QRect> MeetingCard::chipFrames() const {
    const QFont caption = cardFont(TextStyles::caption(), this);
    QList<QSize> sizes;
    for (qsizetype i = 0; i < m_chipCount; ++i)
        sizes << m_chips[i].sizeHint(caption, this, layoutDirection());
    const QRect box = chipArea();
    return ChipFlow::place(sizes, QRect(box.topLeft(), QSize(box.width(), 0)), kChipSpacing);
}

MeetingCard::Header MeetingCard::header() const {
    return headerOf(contents(), headerHeight(), QFontMetrics(cardFont(TextStyles::headline(), this)).lineSpacing(),
                    QFontMetrics(cardFont(TextStyles::caption(), this)).height(), m_sample);
}

// The order is a contract: title, date, excerpt, then the terms. CardPartAccessible identifies a
// text by its index here and tellChangedParts() compares by index.
QList<MeetingCard::Part> MeetingCard::drawnParts() const {
    const Header h = header();
    QList<Part> parts{{m_title.text(), h.title}, {m_date, h.date}, {m_excerpt.text().left(1000), excerptArea()}};
    const QList<QRect> frames = chipFrames();
    const QRect box = chipArea();
    // A term cut at the box's edge reports only its visible piece. One wholly below the box has an
    // empty rectangle but stays in the list.
    for (qsizetype i = 0; i < m_chipCount; ++i)
        parts.append({m_chips[i].text(), frames[i] & box});
    return parts;
}

void MeetingCard::paintFace(QPainter &p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect contents = this->contents();
    const QFont headline = cardFont(TextStyles::headline(), this);
    const QFont caption = cardFont(TextStyles::caption(), this);
    const Header h = header();
    const qreal ratio = devicePixelRatioF();
    p.drawPixmap(h.tile.topLeft(), cardTile(m_app, palette(), ratio));
    // Each text is cut at its box's edges, as its own widget's was.
    const auto clipped = [&p](const QRect &box, const auto &draw) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        draw();
        p.restore();
    };
    clipped(h.title, [&] {
        p.setPen(palette().color(QPalette::WindowText));
        m_title.paint(p, h.title.left(), h.title.top(), h.title.width(), headline, this, layoutDirection());
    });

    // Where a plain label puts it: shaped once, not at every paint.
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    clipped(h.date, [&] {
        p.setPen(secondary);
        // Left-to-right text is shaped once and kept until show() or changeEvent() drops it. If
        // either the layout or the date runs right to left, the style draws it instead.
        if (layoutDirection() == Qt::LeftToRight && !m_date.isRightToLeft()) {
            if (!m_dateLine)
                m_dateLine = ShapedLine::of(m_date, caption, this, Qt::LeftToRight);
            m_dateLine->drawCentred(p, h.date.left(), h.date.top(), h.date.height());
            return;
        }
        QPalette datePalette = palette();
        datePalette.setColor(QPalette::WindowText, secondary);
        p.setFont(caption);
        // The side follows the card's layout direction, while the reading direction follows the
        // date's own text, so the two can differ.
        const int align = int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)) |
                          Qt::TextExpandTabs |
                          (m_date.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
        style()->drawItemText(&p, h.date, align, datePalette, isEnabled(), m_date, QPalette::WindowText);
    });

    QFont callout = cardFont(TextStyles::callout(), this);
    callout.setItalic(m_excerptItalic);
    const QRect excerpt = excerptArea();
    clipped(excerpt, [&] {
        p.setPen(secondary);
        m_excerpt.paint(p, excerpt.left(), excerpt.top(), excerpt.width(), callout, this, layoutDirection());
    });

    // The terms flow from the top of their box; what falls below it is cut.
    const QRect box = chipArea();
    const QList<QRect> frames = chipFrames();
    // The outer save() at the top is what removes this clip again.
    p.setClipRect(box, Qt::IntersectClip);
    for (qsizetype i = 0; i < m_chipCount; ++i) {
        const QRect &frame = frames[i];
        // Chips starting below the box are skipped; those that begin inside and reach past it are
        // painted and cut by the clip.
        if (frame.top() < box.bottom())
            m_chips[i].paint(p, frame, caption, this, layoutDirection(), ratio);
    }
    // Comes before the divider, which lies below the chip box and would be clipped away.
    p.restore();

    // Above the suggestion and the footer, each at the height it asks for: the
    // column's spare room is above the divider. Placed from the card's size,
    // not the column's last pass (a card may be drawn before its layout runs).
    int divider = contents.bottom() + 1 - m_footer->sizeHint().height() - m_column->spacing() - 1;
    // With contents ending at 300, a footer of 24 and a spacing of 10, the divider is at 300 - 24
    // - 10 - 1 = 265. A suggestion row moves it up by 22 + 10, to 233.
    if (m_suggestion->isVisibleTo(this))
        divider -= m_suggestion->height() + m_column->spacing();
    p.fillRect(QRect(contents.left(), divider, contents.width(), 1), QColor(128, 128, 128, 60));
}

// Draws the icons again in the palette's present colours. Run once by the constructor and again at
// each palette change.
void MeetingCard::recolour() {
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    for (QLabel *l : {m_hints, m_words, m_people}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondary);
        l->setPalette(p);
    }
    const qreal ratio = devicePixelRatioF();
    for (const auto &[label, symbol] : m_footerSymbols)
        label->setPixmap(Symbols::pixmap(symbol, 12, secondary, ratio));
    m_sparkle->setPixmap(Symbols::pixmap(Format::sparkles, 12, NamedColors::color(NamedColor::Accent, palette()), ratio));
    m_chevron->setPixmap(
        Symbols::pixmap(QStringLiteral("chevron.right"), 11, NamedColors::color(NamedColor::TertiaryLabel, palette()), ratio));
    m_accept->setIcon(Symbols::icon(QStringLiteral("checkmark"), secondary));
    m_dismiss->setIcon(Symbols::icon(QStringLiteral("xmark"), secondary));
}

// Clears hover and press at once, without animation, and leaves the bound meeting alone. The
// spring is stopped before m_hover is set, or its next step would overwrite the zero.
void MeetingCard::reset() {
    m_hovering = false;
    m_pressed = false;
    if (m_spring)
        m_spring->stop();
    m_hover = 0;
    update();
}

QString MeetingCard::titleText() const { return m_title.text(); }
QString MeetingCard::dateText() const { return m_date; }
QString MeetingCard::excerptText() const { return m_excerpt.text(); }
bool MeetingCard::excerptItalic() const { return m_excerptItalic; }

QStringList MeetingCard::chipTexts() const {
    QStringList out;
    for (qsizetype i = 0; i < m_chipCount; ++i)
        out << m_chips[i].text();
    return out;
}

// Lists the footer from left to right. Picker and people are left out while hidden; the word count
// is listed even when unknown, as an empty text.
QStringList MeetingCard::footerTexts() const {
    QStringList out;
    if (m_spaceButton->isVisibleTo(this))
        out << m_spaceButton->text();
    out << m_hints->text() << m_words->text();
    if (m_peopleBox->isVisibleTo(this))
        out << m_people->text();
    return out;
}

QWidget *MeetingCard::suggestionRow() const { return m_suggestion->isVisibleTo(this) ? m_suggestion : nullptr; }
QString MeetingCard::suggestionText() const { return m_suggestionText->text(); }

// Predicts the height from the fonts without a layout pass, repeating the constructor's margins,
// spacing and fixed heights as numbers. With a headline of 20, a caption of 15 and callout lines
// of 18, the header is 36, the footer 22 and the excerpt 54, which gives 253 in all, or 285 with a
// suggestion.
int MeetingCard::cardHeight(bool withSuggestion) const {
    const int caption = QFontMetrics(TextStyles::caption()).height();
    const int title = QFontMetrics(TextStyles::headline()).height();
    const int header = std::max(28, title + 1 + caption);
    const int footer = std::max(22, caption + 6);
    const int excerpt = QFontMetrics(TextStyles::callout()).lineSpacing() * 3;
    int h = kInsetTop + 16 + header + 10 + excerpt + 10 + kCardChipHeight + 10 + 1 + 10 + footer + 16 + kInsetBottom;
    if (withSuggestion)
        h += 22 + 10;
    return h;
}

namespace {

// The surface, its border and its shadow for one hover progress.
void paintFrame(QPainter &p, const QRectF &base, double t, const QColor &fill, const QColor &border) {
    // Resting: 5 % black, 6 px, 2 down; hovered: 12 %, 12 px, 6 down; 1 % larger.
    const double scale = 1.0 + 0.01 * t;
    // Each value runs linearly with t: halfway, at 0.5, the radius is 9, the offset 4 and the
    // opacity 8.5 %.
    const double radius = 6 + 6 * t;
    const double down = 2 + 4 * t;
    const double alpha = 0.05 + 0.07 * t;
    const QPointF c = base.center();
    QRectF card(c.x() - base.width() * scale / 2, c.y() - base.height() * scale / 2, base.width() * scale,
                base.height() * scale);
    // A soft shadow from a few widening, fading rings.
    for (int i = int(radius); i > 0; i -= 2) {
        // The outer rings are fainter, and the rings overlap, so the shadow darkens towards the
        // card. At rest the rings are 6, 4 and 2 with alphas of 1, 3 and 6 out of 255. Dividing by
        // radius / 4 offsets the larger number of rings when hovered, six instead of three.
        QColor s(0, 0, 0, int(255 * alpha * (1.0 - double(i) / (radius + 1)) / (radius / 4)));
        p.setPen(Qt::NoPen);
        p.setBrush(s);
        p.drawRoundedRect(card.translated(0, down).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), kCardRadius + i / 2.0,
                          kCardRadius + i / 2.0);
    }
    p.setBrush(fill);
    p.setPen(QPen(border, 1));
    // Half a pixel inwards, so that a 1 px line around a card at rest covers whole pixels instead
    // of straddling two.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// Every card of a grid has the same size and colours: their resting and
// hovered frames are drawn once and copied, not filled ring by ring per card.
QPixmap cachedFrame(QSize size, double t, qreal ratio, const QColor &fill, const QColor &border) {
    // The progress is part of the key, so this is meant for the two end states; each step of a
    // running spring would add a pixmap of its own.
    return PixmapCache::drawn(
        PaintKey("meetingCardFrame") << size << t << ratio << fill.rgba() << border.rgba(), size, ratio,
        Qt::transparent, [&](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            paintFrame(p, QRectF(QPointF(0, 0), QSizeF(size)).adjusted(kInsetX, kInsetTop, -kInsetX, -kInsetBottom), t,
                       fill, border);
        });
}

} // namespace

void MeetingCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = palette().color(QPalette::Base);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.06);
    const QRectF base = QRectF(rect()).adjusted(kInsetX, kInsetTop, -kInsetX, -kInsetBottom);
    // Mid-spring frames are drawn as they come; each is seen once.
    if (m_hover == 0 || m_hover == 1) {
        // Blended, for its shadow: copied whole it is more rows than Qt's
        // raster engine fills on this thread, and the card waits for its pool.
        const QPixmap frame = cachedFrame(size(), m_hover, devicePixelRatioF(), fill, border);
        RasterBands::paint(p, rect(), [&] { p.drawPixmap(0, 0, frame); }, RasterBands::pictureSpansPerRow);
    } else {
        paintFrame(p, base, m_hover, fill, border);
    }
    if (hasFocus()) {
        // The same growth as in paintFrame(), so the focus ring stays on the surface's edge during
        // the hover. Change the two together.
        const double scale = 1.0 + 0.01 * m_hover;
        const QPointF c = base.center();
        const QRectF card(c.x() - base.width() * scale / 2, c.y() - base.height() * scale / 2, base.width() * scale,
                          base.height() * scale);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(NamedColors::color(NamedColor::Accent, palette()), 2));
        // Moved in by half the pen's width, which keeps the 2 px ring inside the surface.
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), kCardRadius, kCardRadius);
    }
    // Painted last, over the frame, and at the unscaled geometry: the texts keep still while the
    // surface grows.
    paintFace(p);
}

void MeetingCard::setHovering(bool on) {
    if (on == m_hovering)
        return;
    m_hovering = on;
    // Two springs running at once would both write m_hover.
    if (m_spring)
        m_spring->stop();
    // Starts from wherever the last spring had got to, so a quick leave does not jump. Left at
    // 0.6, the way back to 0 passes 0.3 when v is 0.5. Nothing clamps v, so an overshooting spring
    // carries m_hover past its end.
    m_hoverFrom = m_hover;
    auto *spring = new SpringAnimation(Spring{hoverMs / 1000.0, 0.85}, this);
    const double to = on ? 1 : 0;
    connect(spring, &SpringAnimation::progressed, this, [this, to](double v) {
        m_hover = m_hoverFrom + (to - m_hoverFrom) * v;
        update();
    });
    m_spring = spring;
    // The spring deletes itself when it ends or is stopped, which is why m_spring is tested before
    // each use.
    spring->start(QAbstractAnimation::DeleteWhenStopped);
}

void MeetingCard::enterEvent(QEnterEvent *event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void MeetingCard::leaveEvent(QEvent *event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void MeetingCard::mousePressEvent(QMouseEvent *event) {
    // Pressing another button while the left one is down clears the flag, and the left release is
    // then no click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MeetingCard::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs the left button pressed and released on the card; dragging off it cancels.
    // rect() includes the insets, so the shadow's margin counts as the card.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        Q_EMIT clicked();
}

void MeetingCard::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted for the parent to handle.
    QWidget::keyPressEvent(event);
}

// The card builds no menu; it passes on the screen position and leaves the rest to whoever is
// connected.
void MeetingCard::contextMenuEvent(QContextMenuEvent *event) { Q_EMIT menuRequested(event->globalPos()); }

} // namespace doduvadiv::app
