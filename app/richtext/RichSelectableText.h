#pragma once

#include "richtext/MenuTextView.h"
#include "richtext/RichText.h"

#include <QHash>

namespace doduvadiv::app {

// Read-only formatted text that can be selected, copied and whose links open,
// sized to its text at the width it is given. Rebuilds only when the content
// changes (a content that grew at its end is built on, not anew), keeping the
// user's selection where it still fits. Main thread.
class RichSelectableText : public MenuTextView {
    Q_OBJECT
public:
    explicit RichSelectableText(QWidget *parent = nullptr);

    const RichText::Content &content() const { return m_content; }
    void setContent(const RichText::Content &content);
    int rebuildCount() const { return m_rebuilds; }

    // The height the text needs at `width` (at least 16), measured on a copy; no preference (-1) for
    // widths that are not positive or finite. Cached per width.
    int heightFor(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    RichText::Content m_content;
    bool m_hasContent = false;
    int m_rebuilds = 0;
    mutable QHash<int, int> m_heights;
};

} // namespace doduvadiv::app
