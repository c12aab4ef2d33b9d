/*
 * Keeps the selected section, the open meetings and the space filter consistent with each other,
 * and remembers the space between runs. One table supplies each section's title and symbol, and
 * both directions of the title conversion read it. The setters store the new value before they
 * signal, so a listener reads the new state. Changing the section can also change the path, while
 * the space is independent of both and is the only part written to the settings.
 */
#include "model/navigation/MainNavigation.h"

#include "base/JSON.h"
#include "base/Settings.h"

namespace doduvadiv {

namespace {
struct SectionInfo {
    MainNavigation::Section section;
    const char *title;
    const char *symbol;
};
// In declaration order.
const SectionInfo sectionTable[] = {
    {MainNavigation::Section::Home, "Home", "square.grid.2x2"},
    {MainNavigation::Section::Meetings, "Meetings", "waveform"},
    {MainNavigation::Section::Tasks, "Tasks", "checkmark.circle"},
    {MainNavigation::Section::Glossary, "Glossary", "text.book.closed"},
    {MainNavigation::Section::Prep, "Prep", "scope"},
    {MainNavigation::Section::People, "People", "person.text.rectangle"},
    {MainNavigation::Section::Ask, "Ask", "sparkle.magnifyingglass"},
    {MainNavigation::Section::Recipes, "Recipes", "wand.and.stars"},
    {MainNavigation::Section::Customers, "Accounts", "briefcase"},
    {MainNavigation::Section::Team, "Team", "person.2"},
    {MainNavigation::Section::Archive, "Artifacts", "square.stack.3d.up"},
    {MainNavigation::Section::Sources, "Sources", "point.3.connected.trianglepath.dotted"},
    {MainNavigation::Section::Settings, "Profile & Settings", "slider.horizontal.3"},
};
// The enum value is the row index, so the table must have one row per section in the enum's order.
// Prep has value 4 and reads the fifth row; a section inserted in only one of the two places would
// shift the titles after it.
const SectionInfo &info(MainNavigation::Section section) { return sectionTable[static_cast<int>(section)]; }
} // namespace

QList<MainNavigation::Section> MainNavigation::allSections() {
    QList<Section> list;
    for (const SectionInfo &entry : sectionTable)
        list.append(entry.section);
    return list;
}

QString MainNavigation::rawValue(Section section) { return QString::fromUtf8(info(section).title); }

// Matches the whole title, case included, not the enum's name: "Accounts" gives Customers, while
// "Customers" gives none.
std::optional<MainNavigation::Section> MainNavigation::fromRawValue(const QString &raw) {
    for (const SectionInfo &entry : sectionTable)
        if (raw == QLatin1String(entry.title))
            return entry.section;
    return std::nullopt;
}

QString MainNavigation::symbol(Section section) { return QString::fromUtf8(info(section).symbol); }

// Holds each section once, in an order of its own. A new section must be added here as well as to
// the table. Built on first use and then shared, so the returned reference stays valid.
const QList<QList<MainNavigation::Section>> &MainNavigation::groups() {
    static const QList<QList<Section>> list{
        {Section::Home, Section::Meetings, Section::Tasks, Section::Prep},
        {Section::Ask, Section::Recipes, Section::Customers, Section::Archive, Section::Glossary, Section::People},
        {Section::Team, Section::Sources, Section::Settings},
    };
    return list;
}

MainNavigation::MainNavigation(QObject *parent) : QObject(parent) {
    const QVariant stored = Settings::value(spaceKey);
    // A missing value or one of another type leaves the space unset, which means all spaces.
    if (stored.typeId() == QMetaType::QString)
        m_space = JSON::normalizedUUID(stored.toString());
}

void MainNavigation::setSection(std::optional<Section> section) {
    // Kept because both tests below need the section that was left, after m_section has already
    // changed. Going from Meetings to Tasks, or to none, empties the path; going from Tasks to
    // Meetings leaves it alone.
    const std::optional<Section> old = m_section;
    m_section = section;
    if (old != section)
        Q_EMIT sectionChanged();
    // Leaving Meetings closes the meeting pages.
    if (old == Section::Meetings && section != Section::Meetings)
        setPath({});
}

void MainNavigation::setPath(const QStringList &path) {
    if (path == m_path)
        return;
    m_path = path;
    Q_EMIT pathChanged();
}

void MainNavigation::setSpace(const std::optional<QString> &space) {
    // Normalized before the comparison, since m_space holds the normalized form; another spelling
    // of the same identifier then does not count as a change.
    const std::optional<QString> normalized = space ? JSON::normalizedUUID(*space) : std::nullopt;
    const bool changed = normalized != m_space;
    m_space = normalized;
    if (changed)
        Q_EMIT spaceChanged();
    // Written on every call, changed or not, and after the signal. Without a space the key is
    // removed rather than stored empty.
    if (m_space)
        Settings::setValue(spaceKey, *m_space);
    else
        Settings::remove(spaceKey);
}

void MainNavigation::openMeeting(const QString &meetingID) {
    // The section goes first, so a listener of sectionChanged() still sees the old path. When
    // Meetings is already shown, only the path can change, and it is replaced, not extended.
    setSection(Section::Meetings);
    setPath({meetingID});
}

} // namespace doduvadiv
