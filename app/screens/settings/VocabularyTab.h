#pragma once

#include "widgets/SettingsForm.h"

#include <QList>
#include <QPointer>

class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class Vocabulary;
}

namespace doduvadiv::app {

class FlowLayout;

// The settings' Vocabulary tab: the terms the user knows, as chips that give
// a term back to the hints, and the transcription fixes, one row each with a
// button that forgets it. Both follow the vocabulary's item models row by
// row. Main thread.
class VocabularyTab : public SettingsForm {
    Q_OBJECT
public:
    static inline const QString termsEmpty = QStringLiteral("Click “I know this” on a hint to stop seeing it.");
    static inline const QString fixesEmpty = QStringLiteral(
        "Right-click a misheard word in a transcript and choose Fix. Doduvadiv remembers it for future meetings.");
    static QString termsHeader(qint64 count);
    static QString fixesHeader(qint64 count);

    VocabularyTab(AppModel &model, QWidget *parent = nullptr);

    FormSection *termsSection() const { return m_termsSection; }
    FormSection *fixesSection() const { return m_fixesSection; }
    // The chips and the fix rows, in the order shown.
    QList<QAbstractButton *> chips() const;
    QList<QWidget *> fixRows() const;

private:
    QAbstractButton *makeChip(const QString &term);
    QWidget *makeFixRow(int row);
    void rebuildChips();
    void showCounts();

    QPointer<Vocabulary> m_vocabulary;
    FormSection *m_termsSection = nullptr;
    FormSection *m_fixesSection = nullptr;
    QLabel *m_termsEmpty = nullptr;
    QLabel *m_fixesEmpty = nullptr;
    QWidget *m_chipBox = nullptr;
    FlowLayout *m_flow = nullptr;
    QList<QAbstractButton *> m_chips;
    QWidget *m_fixBox = nullptr;
    QVBoxLayout *m_fixLayout = nullptr;
    QList<QWidget *> m_fixes;
};

} // namespace doduvadiv::app
