/*
 * Turns a person note's sections into rows of a two-column grid, one row a section, in the order
 * given. The constructor makes a text view for each item through styled(), which can also be
 * called alone to build one item the same way. Fonts and colours are taken from the palette while
 * building, so later palette changes have to be applied from outside.
 */
#include "screens/people/NoteSections.h"

#include "model/people/PeopleRules.h"
#include "richtext/RichText.h"
#include "richtext/SelectableText.h"
#include "widgets/GlossaryParts.h"
#include "widgets/CardParts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace doduvadiv::app {

// PeopleRules::styled() splits the item into pieces; a source piece goes in as plain text with its
// own format, the others through the inline Markdown reader. The caller's parent owns the view and
// lends its palette.
MenuTextView *NoteSections::styled(const QString &item, QWidget *parent) {
    auto *view = new SelectableText(TextStyles::callout(), parent);
    view->setText(item); // what a copy of the whole gives
    QTextDocument *doc = view->document();
    // Must come after setText(): emptying first would leave the raw item standing before the
    // styled pieces.
    doc->clear();
    QTextCursor cursor(doc);
    const QColor label = NamedColors::color(NamedColor::Label, parent->palette());
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, parent->palette());
    for (const PeopleRules::Piece &piece : PeopleRules::styled(item)) {
        if (piece.source) {
            QTextCharFormat f;
            f.setFont(TextStyles::caption());
            f.setForeground(secondary);
            cursor.insertText(piece.text, f);
        } else {
            RichText::insertInline(cursor, piece.text, TextStyles::callout(), label);
        }
    }
    return view;
}

NoteSections::NoteSections(const std::vector<PersonNote::Section> &sections, QWidget *parent) : QWidget(parent) {
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    const QColor tertiary = NamedColors::color(NamedColor::TertiaryLabel, palette());
    int r = 0;
    for (const PersonNote::Section &s : sections) {
        // The label is data, so it is looked up at run time; without a translation its own text
        // comes back.
        const QString title = QCoreApplication::translate("NoteSections", qPrintable(s.label));
        auto *label = CardParts::text(title, TextStyles::callout(QFont::DemiBold), secondary, false, this);
        grid->addWidget(label, r, 0, Qt::AlignRight | Qt::AlignTop);
        auto *items = new QWidget(this);
        auto *col = new QVBoxLayout(items);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(5);
        for (const QString &item : s.items) {
            auto *line = new QHBoxLayout;
            line->setSpacing(7);
            if (s.items.size() >= 2)
                line->addWidget(CardParts::text(QStringLiteral("\u2022"), TextStyles::callout(), tertiary, false, items),
                                0, Qt::AlignTop);
            MenuTextView *text = styled(item, items);
            // One flat list across the sections: with 2 and then 3 items, the second section's
            // views are at 2 to 4.
            m_items << text;
            line->addWidget(text, 1);
            col->addLayout(line);
        }
        grid->addWidget(items, r, 1);
        ++r;
    }
}

} // namespace doduvadiv::app
