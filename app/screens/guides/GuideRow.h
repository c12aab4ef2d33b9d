#pragma once

#include "widgets/TeamParts.h"

#include "team/TeamTools.h"

#include <QDateTime>
#include <functional>

namespace doduvadiv::app {

class ClampedText;
class GuideSymbol;

// One published guide in the guides section: a book, the title, the preview
// (two lines at most, left out when empty) and who wrote it when; a chevron
// while the pointer is over the row. The whole row is the click target.
class GuideRow : public TeamRowButton {
    Q_OBJECT
public:
    GuideRow(const TeamTools::Guide &guide, std::function<QDateTime()> now, QWidget *parent = nullptr);
    void setGuide(const TeamTools::Guide &guide);
    const TeamTools::Guide &guide() const { return m_guide; }

    QString titleText() const;
    QString previewText() const; // empty while not shown
    QString bylineText() const;
    bool chevronShown() const;

    // "By <author> · <time>", or "… · edited by <editor> <time>" when someone
    // else changed it last; the time part is empty when `updated` reads as no date.
    static QString byline(const TeamTools::Guide &guide, const QDateTime &now);

private:
    TeamTools::Guide m_guide;
    std::function<QDateTime()> m_now;
    ClampedText *m_title;
    ClampedText *m_preview;
    ClampedText *m_byline;
    GuideSymbol *m_chevron;
};

} // namespace doduvadiv::app
