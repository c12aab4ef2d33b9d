#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// The main window's navigation: the selected section, the meetings open in
// the meetings section, and the space that filters the lists. One per main
// window controller, so one per app model. Signals fire only on a real
// change. Main thread.
class MainNavigation : public QObject {
    Q_OBJECT

public:
    // The sidebar's sections. The title is also the section's identifier.
    enum class Section { Home, Meetings, Tasks, Glossary, Prep, People, Ask, Recipes, Customers, Team, Archive, Sources, Settings };

    static inline const QString spaceKey = QStringLiteral("selectedSpace");

    static QList<Section> allSections();
    static QString rawValue(Section section);
    static std::optional<Section> fromRawValue(const QString &raw);
    // The symbol name of the section's sidebar icon.
    static QString symbol(Section section);
    // The sidebar's three groups, in their display order.
    static const QList<QList<Section>> &groups();

    // Home, no open meeting, the space remembered in the settings.
    explicit MainNavigation(QObject *parent = nullptr);

    // None reads as Home everywhere.
    std::optional<Section> section() const { return m_section; }
    Section shownSection() const { return m_section.value_or(Section::Home); }
    void setSection(std::optional<Section> section);

    // Meeting identifiers (upper-case UUIDs); the last one is on screen.
    const QStringList &path() const { return m_path; }
    void setPath(const QStringList &path);

    // The selected space's identifier, none for all spaces.
    const std::optional<QString> &space() const { return m_space; }
    void setSpace(const std::optional<QString> &space);

    // Opens one meeting: Meetings, then a path holding only it.
    void openMeeting(const QString &meetingID);

Q_SIGNALS:
    void sectionChanged();
    void pathChanged();
    void spaceChanged();

private:
    std::optional<Section> m_section = Section::Home;
    QStringList m_path;
    std::optional<QString> m_space;
};

} // namespace doduvadiv
