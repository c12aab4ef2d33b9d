#pragma once

#include "team/TeamTools.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class LazyRows;

// The active team's terms the search keeps, in stored order.
class TeamTermsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSearch(const QString &search);
    const TeamTools::Term &term(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_search;
};

// The team glossary editor: the introduction, a card to add or edit a term,
// the problem of the last save or delete, and one card per team term the
// glossary page's search keeps. The terms are the model's cache; saving and
// deleting go through the model, which asks the account server. Main thread.
class TeamGlossaryList : public QWidget {
    Q_OBJECT
public:
    TeamGlossaryList(AppModel &model, const QString &search, QWidget *parent = nullptr);

    void setSearch(const QString &search);
    void edit(const TeamTools::Term &term);
    void cancel();
    void save();
    void remove(const TeamTools::Term &term);

    bool working() const { return m_working; }
    const std::optional<QString> &editing() const { return m_editing; }
    const std::optional<QString> &problem() const { return m_problem; }
    QString editorTitle() const;
    QLineEdit *termField() const { return m_term; }
    QPlainTextEdit *meaningField() const { return m_meaning; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The message under the list when no term shows; empty while terms show.
    QString emptyText() const;
    // The shown cards' terms, top first.
    QStringList shownTerms() const;
    LazyRows *cards() const { return m_cards; }

private:
    void refresh();
    void setProblem(std::optional<QString> problem);

    QPointer<AppModel> m_model;
    TeamTermsFilter *m_filter;
    QString m_search;
    std::optional<QString> m_editing;
    std::optional<QString> m_problem;
    bool m_working = false;
    QLabel *m_editorTitle;
    QLineEdit *m_term;
    QPlainTextEdit *m_meaning;
    QPushButton *m_cancel;
    QPushButton *m_save;
    QWidget *m_problemRow;
    QLabel *m_problemText;
    QLabel *m_empty;
    LazyRows *m_cards;
};

} // namespace doduvadiv::app
