#pragma once

#include "memory/PersonNote.h"

#include <QWidget>
#include <vector>

namespace doduvadiv::app {

class MenuTextView;

// A person note's labelled sections in two columns: the label on the left,
// the points on the right (bulleted when there are two or more), each set in
// inline Markdown with its bracketed sources small and grey. Main thread.
class NoteSections : public QWidget {
    Q_OBJECT
public:
    explicit NoteSections(const std::vector<PersonNote::Section> &sections, QWidget *parent = nullptr);

    // One item's text view, built as the sections show it.
    static MenuTextView *styled(const QString &item, QWidget *parent);
    QList<MenuTextView *> items() const { return m_items; }

private:
    QList<MenuTextView *> m_items;
};

} // namespace doduvadiv::app
