/*
 * Lays out one guide as a clickable row and fills it from a guide record. The constructor builds
 * the labels once and setGuide writes the record into them, so a row can be reused for a changed
 * guide. The byline is worked out against the clock passed in, and the text getters report what
 * the row shows.
 */
#include "screens/guides/GuideRow.h"

#include "screens/guides/GuideParts.h"
#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"

#include "base/DateStyle.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace doduvadiv::app {

GuideRow::GuideRow(const TeamTools::Guide &guide, std::function<QDateTime()> now, QWidget *parent)
    : TeamRowButton(parent), m_now(std::move(now)),
      m_title(HomeLook::text(TextStyles::callout(QFont::Medium), 1, {}, this)),
      m_preview(HomeLook::text(TextStyles::caption(), 2, HomeLook::ink(HomeColor::Muted), this)),
      m_byline(HomeLook::text(TextStyles::caption2(), 1, HomeLook::ink(HomeColor::Muted), this)),
      m_chevron(new GuideSymbol(QStringLiteral("chevron.right"), 10, 12, GuideSymbol::tint(HomeColor::Muted), this)) {
    setObjectName(QStringLiteral("guideRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(12);
    row->addWidget(new GuideSymbol(QStringLiteral("book.closed.fill"), 18, 24, GuideSymbol::tint(HomeColor::Accent), this),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_preview);
    texts->addWidget(m_byline);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // setShown instead of setVisible, so the chevron keeps its width and the texts do not shift
    // when the pointer enters.
    m_chevron->setShown(false);
    connect(this, &TeamRowButton::hoveredChanged, m_chevron, &GuideSymbol::setShown);
    // Last, because setGuide writes to the labels and reads the clock set up above.
    setGuide(guide);
}

void GuideRow::setGuide(const TeamTools::Guide &guide) {
    m_guide = guide;
    m_title->setText(guide.title);
    m_preview->setText(guide.preview);
    m_preview->setVisible(!guide.preview.isEmpty());
    // The relative time is fixed here and does not advance by itself; another setGuide call renews
    // it. Without a clock function the current UTC time is used.
    m_byline->setText(byline(guide, m_now ? m_now() : QDateTime::currentDateTimeUtc()));
}

QString GuideRow::byline(const TeamTools::Guide &guide, const QDateTime &now) {
    const std::optional<QDateTime> date = guide.updatedDate();
    const QString time = date ? DateStyle::relativeNamed(*date, now) : QString();
    const QString author = guide.addedBy.displayName();
    // Compares emails, not display names, so two people with the same name still count as author
    // and editor.
    if (guide.updatedBy.email == guide.addedBy.email)
        return tr("By %1 \u00B7 %2").arg(author, time);
    return tr("By %1 \u00B7 edited by %2 %3").arg(author, guide.updatedBy.displayName(), time);
}

QString GuideRow::titleText() const { return m_title->text(); }
QString GuideRow::previewText() const { return m_preview->isVisibleTo(this) ? m_preview->text() : QString(); }
QString GuideRow::bylineText() const { return m_byline->text(); }
bool GuideRow::chevronShown() const { return m_chevron->shown(); }

} // namespace doduvadiv::app
