/*
 * Builds a read-only sheet from a recipe it keeps by value, top to bottom: header, description if
 * there is one, prompt, note and buttons. What the buttons do comes in as functions, and an empty
 * edit or copy leaves its button out. Edit, copy and run go through handOver(), which accepts the
 * dialog before it calls the function; Close and Escape reject it and call nothing. The prompt box
 * has to be given its width through fit(), since its height is worked out from that.
 */
#include "screens/recipes/RecipePreview.h"
#include "widgets/RecipeLook.h"

#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The recipe's symbol on a faint accent square.
class PreviewSymbolTile : public QWidget {
public:
    PreviewSymbolTile(QString symbol, QWidget *parent) : QWidget(parent), m_symbol(std::move(symbol)) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = HomeColors::color(HomeColor::Accent, palette());
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 10, 10);
        // A 24 wide icon in the 44 wide tile leaves (44 - 24) / 2 = 10 on each side. When there is
        // no picture for the symbol, the square stays bare.
        const QPixmap icon = RecipeLook::symbol(m_symbol, 24, accent, devicePixelRatioF());
        if (!icon.isNull())
            p.drawPixmap(10, 10, icon);
    }

private:
    QString m_symbol;
};

// The prompt's box: 90 to 240 tall, scrolling beyond.
class PreviewPromptBox : public QTextEdit {
public:
    explicit PreviewPromptBox(const QString &text, QWidget *parent) : QTextEdit(parent) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFont(TextStyles::body());
        document()->setDocumentMargin(14);
        setPlainText(text);
        // The spacing is merged into the blocks that exist now, so it has to follow
        // setPlainText(), which replaces the document's contents.
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextBlockFormat spaced;
        spaced.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        all.mergeBlockFormat(spaced);
        // The rounded ground is drawn in paintEvent(); a filled viewport would show square corners
        // behind it.
        viewport()->setAutoFillBackground(false);
    }
    void fit(int width) {
        // Measured by the font: the document has no layout before it is shown.
        const QFontMetrics fm(font());
        const int textHeight =
            fm.boundingRect(QRect(0, 0, width - 28 - 4, 100000), Qt::TextWordWrap, toPlainText()).height();
        // At least one line, also for an empty prompt; the inner max keeps the divisor above zero.
        const int lines = std::max(1, textHeight / std::max(1, fm.lineSpacing()));
        setFixedHeight(std::clamp(textHeight + 3 * lines + 28 + 4, 90, 240));
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        {
            // The block ends this painter before the base class opens its own on the same
            // viewport, as a device takes one painter at a time. The ground comes first, so the
            // text lies over it.
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(HomeColors::color(HomeColor::Border, palette()), 1));
            p.setBrush(HomeColors::color(HomeColor::Recessed, palette()));
            // Half a pixel inwards, the 1 wide outline falls on whole pixels and isn't cut off at
            // the edge.
            p.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        }
        QTextEdit::paintEvent(event);
    }
};
} // namespace

QString RecipePreview::byline(const Recipe &recipe) {
    switch (recipe.origin) {
    case Recipe::Origin::BuiltIn:
        return tr("Comes with Doduvadiv");
    case Recipe::Origin::Mine:
        return tr("Yours");
    // Leaves the switch for the return below, where the author may be absent.
    case Recipe::Origin::Team:
        break;
    }
    return recipe.author ? tr("Shared by %1").arg(*recipe.author) : tr("Team");
}

QString RecipePreview::runNote(const Recipe &recipe) {
    // The placeholder is matched exactly as written: "{Company}" gets the shorter note.
    return recipe.prompt.contains(QStringLiteral("{company}"))
               ? tr("Runs in Ask on the meetings on this computer. Open an account to run it for that one company.")
               : tr("Runs in Ask on the meetings on this computer.");
}

// The argument is spent once moved into m_recipe, so everything below reads the member.
RecipePreview::RecipePreview(Recipe recipe, Action run, Action edit, Action copy, QWidget *parent)
    : QDialog(parent), m_recipe(std::move(recipe)) {
    setWindowTitle(m_recipe.title());
    setFixedWidth(560);
    const QColor muted = HomeColors::color(HomeColor::Muted, palette());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    // The dialog takes the size its layout asks for and can't be resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new PreviewSymbolTile(m_recipe.symbol, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new QLabel(m_recipe.title(), this);
    title->setObjectName(QStringLiteral("previewTitle"));
    // Names are typed by people: one such as "<b>Weekly</b>" shows as written instead of in bold.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(Fonts::system(17, QFont::DemiBold));
    titles->addWidget(title);
    auto *by = new QLabel(byline(m_recipe), this);
    by->setObjectName(QStringLiteral("previewByline"));
    by->setTextFormat(Qt::PlainText);
    by->setFont(TextStyles::callout());
    RecipeLook::setTextColor(by, muted);
    titles->addWidget(by);
    header->addLayout(titles, 1);
    column->addLayout(header);

    if (!m_recipe.blurb().isEmpty()) {
        auto *blurb = new QLabel(m_recipe.blurb(), this);
        blurb->setObjectName(QStringLiteral("previewBlurb"));
        blurb->setTextFormat(Qt::PlainText);
        blurb->setWordWrap(true);
        // The sheet's 560 less the two side margins of 22, which is 516; the wrapped text's height
        // depends on it.
        blurb->setFixedWidth(560 - 44);
        RecipeLook::setTextColor(blurb, HomeColors::color(HomeColor::Text, palette()));
        column->addWidget(blurb);
    }

    auto *promptBlock = new QVBoxLayout;
    promptBlock->setSpacing(6);
    auto *promptRow = new QHBoxLayout;
    auto *label = new QLabel(tr("Prompt"), this);
    label->setFont(TextStyles::caption(QFont::DemiBold));
    RecipeLook::setTextColor(label, muted);
    promptRow->addWidget(label);
    promptRow->addStretch(1);
    auto *copyPrompt = new QToolButton(this);
    copyPrompt->setObjectName(QStringLiteral("copyPrompt"));
    copyPrompt->setAutoRaise(true);
    copyPrompt->setText(tr("Copy"));
    copyPrompt->setFont(TextStyles::caption());
    copyPrompt->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copyPrompt->setIcon(Symbols::icon(QStringLiteral("doc.on.doc"), muted));
    copyPrompt->setIconSize(QSize(12, 12));
    // Copies the stored prompt as a whole, whatever part is selected in the box.
    connect(copyPrompt, &QToolButton::clicked, this, [this] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_recipe.prompt);
    });
    promptRow->addWidget(copyPrompt);
    promptBlock->addLayout(promptRow);
    auto *box = new PreviewPromptBox(m_recipe.prompt, this);
    box->fit(560 - 44);
    m_prompt = box;
    promptBlock->addWidget(box);
    column->addLayout(promptBlock);

    auto *note = new QLabel(runNote(m_recipe), this);
    note->setObjectName(QStringLiteral("runNote"));
    note->setWordWrap(true);
    note->setFont(TextStyles::caption());
    RecipeLook::setTextColor(note, muted);
    column->addWidget(note);

    auto *buttons = new QHBoxLayout;
    // The buttons stand in the order of these calls. Auto-default is off so that focus on another
    // button doesn't take Enter away from Run Recipe.
    auto addButton = [&](const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    // The functions are captured by value, as the constructor's arguments are gone by the time of
    // a click.
    if (edit)
        connect(addButton(tr("Edit…")), &QPushButton::clicked, this, [this, edit] { handOver(edit); });
    if (copy)
        connect(addButton(tr("Save a Copy…")), &QPushButton::clicked, this, [this, copy] { handOver(copy); });
    buttons->addStretch(1);
    // Escape rejects the dialog: Close needs no shortcut of its own.
    connect(addButton(tr("Close")), &QPushButton::clicked, this, &QDialog::reject);
    QPushButton *runButton = addButton(tr("Run Recipe"));
    runButton->setDefault(true);
    runButton->setFocus();
    connect(runButton, &QPushButton::clicked, this, [this, run] { handOver(run); });
    column->addLayout(buttons);
}

// Matches the text as shown, so in the current translation; null when the sheet has no such
// button.
QPushButton *RecipePreview::button(const QString &text) const {
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void RecipePreview::handOver(const Action &action) {
    // The opener may open the next sheet or switch the window: this one goes first.
    const Action then = action;
    accept();
    // Calling an empty std::function throws, so a missing action only closes the sheet.
    if (then)
        then();
}

} // namespace doduvadiv::app
