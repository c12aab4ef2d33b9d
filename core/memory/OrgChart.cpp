/*
 * Turns JSON or CSV exports into a list of people with their reporting lines, describes the people
 * a text mentions, and converts the chart to and from its stored form. Import enters at parse,
 * which tries JSON through fromJSON and walk, otherwise CSV, then drops duplicates and refuses
 * data with too little chart content. Reporting lines are kept as names and emails rather than
 * links, so manager and reports scan the member list on each call. For text, context picks the
 * members and summary describes them with the help of those two look-ups.
 */
#include "memory/OrgChart.h"

#include "base/Clock.h"
#include "base/JSON.h"
#include "base/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringDecoder>

namespace doduvadiv {

namespace {

bool emailMatches(const std::optional<QString> &a, const QString &b) {
    // An absent email matches nothing, not even an empty one.
    return a && a->toLower() == b.toLower();
}

bool nameMatches(const QString &a, const QString &b) {
    return Text::normalizedKey(a) == Text::normalizedKey(b);
}

// ---- JSON vocabulary ---------------------------------------------------------

const QStringList nameKeys = {"name", "fullName", "full_name", "displayName", "display_name", "employeeName"};
// Used when no full-name key gives a value. In this and the other lists the order is the priority,
// because text() returns the first key that yields something.
const QStringList firstNameKeys = {"firstName", "first_name", "preferredFirstName"};
const QStringList lastNameKeys = {"lastName", "last_name"};
const QStringList titleKeys = {"title", "jobTitle", "job_title", "role", "position"};
const QStringList emailKeys = {"email", "workEmail", "work_email", "emailAddress"};
const QStringList departmentKeys = {"department", "dept", "division"};
const QStringList teamKeys = {"subDepartment", "team", "sub_department"};
const QStringList locationKeys = {"location", "workLocation", "office"};
const QStringList managerKeys = {"manager", "managerName", "manager_name", "reportsTo", "reports_to"};
const QStringList managerEmailKeys = {"managerEmail", "manager_email"};
// Keys under which an object may hold a flat list of people. An empty array, or one with anything
// but objects in it, is passed over and the next key is tried.
const QStringList listKeys = {"people", "employees", "members", "workers", "users", "data"};
const QStringList treeKeys = {"tree", "root", "org", "orgChart"};
// "team" is also in teamKeys. The type of the value tells them apart: a string is the person's
// team name, an array of objects holds the people below.
const QStringList childrenKeys = {"reports", "children", "directReportsList", "team"};

// ---- CSV vocabulary (header cells lower-cased, spaces removed) ----------------

const QStringList csvName = {"name", "fullname", "employeename", "employee"};
// Header cells are compared after lower-casing and removing spaces, so "Job Title" is found as
// "jobtitle". Entries added to these lists must be written in that form.
const QStringList csvTitle = {"title", "jobtitle", "role", "position"};
const QStringList csvEmail = {"email", "workemail"};
const QStringList csvDepartment = {"department", "dept"};
const QStringList csvTeam = {"team", "subdepartment"};
const QStringList csvLocation = {"location", "office"};
const QStringList csvManager = {"manager", "managername", "reportsto"};
const QStringList csvManagerEmail = {"manageremail"};

// Returns the value of the first key that is usable. Blank strings fall through to the next key.
// An object stands for its own "name", so {"manager": {"name": "Ann"}} gives "Ann"; that name is
// returned as it is, untrimmed and possibly empty.
std::optional<QString> text(const QJsonObject &o, const QStringList &keys) {
    for (const QString &key : keys) {
        const QJsonValue v = o.value(key);
        if (v.isString()) {
            const QString t = Text::trimmedBlanks(v.toString());
            if (!t.isEmpty())
                return t;
        } else if (v.isObject()) {
            const QJsonValue name = v.toObject().value(QStringLiteral("name"));
            if (name.isString())
                return name.toString();
        }
    }
    return std::nullopt;
}

std::optional<QString> lowered(std::optional<QString> s) {
    if (s)
        *s = s->toLower();
    return s;
}

// True for an empty array as well; callers that need people in it test for emptiness themselves.
bool allObjects(const QJsonArray &a) {
    for (const QJsonValue &v : a)
        if (!v.isObject())
            return false;
    return true;
}

// Expects an array already checked with allObjects. The entries start without a manager above
// them, so their lines come from their own fields or from nesting further down.
std::vector<OrgChart::Member> walkAll(const QJsonArray &people) {
    std::vector<OrgChart::Member> out;
    for (const QJsonValue &v : people) {
        auto part = OrgChart::walk(v.toObject(), std::nullopt);
        out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
}

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    // Line feed, vertical tab, form feed and carriage return, then next line, line separator and
    // paragraph separator. A CR LF pair ends two lines, the second of them empty, which fromCSV
    // skips.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString labelOf(const QString &source) {
    // "people.csv" becomes "people.csv org chart", while a source such as "Org Chart May" is kept
    // so the words don't appear twice.
    if (source.toLower().contains(QLatin1String("org chart")))
        return source;
    return source + QStringLiteral(" org chart");
}

} // namespace

// ---- look-ups ------------------------------------------------------------------

std::optional<OrgChart::Member> OrgChart::member(const std::optional<QString> &email, const QString &name) const {
    // The email is tried over the whole list before any name, since names can repeat. An email
    // that matches nobody still falls back to the name, and the first match in list order wins.
    if (email)
        for (const Member &m : members)
            if (emailMatches(m.email, *email))
                return m;
    const QString key = Text::normalizedKey(name);
    for (const Member &m : members)
        if (Text::normalizedKey(m.name) == key)
            return m;
    return std::nullopt;
}

std::optional<OrgChart::Member> OrgChart::manager(const Member &of) const {
    // Same order as in member: email, then name. The result is absent when the manager is named
    // but is not in the chart.
    if (of.managerEmail)
        for (const Member &m : members)
            if (emailMatches(m.email, *of.managerEmail))
                return m;
    // An empty manager name can come from an object's "name" in the import, and must not match a
    // member whose key is empty too.
    if (of.manager && !of.manager->isEmpty())
        for (const Member &m : members)
            if (nameMatches(m.name, *of.manager))
                return m;
    return std::nullopt;
}

std::vector<OrgChart::Member> OrgChart::reports(const Member &of) const {
    std::vector<Member> out;
    const QString name = Text::normalizedKey(of.name);
    for (const Member &c : members) {
        // When both emails are known they alone decide, so somebody reporting to a namesake with
        // another address is left out. Names are compared when either email is absent.
        if (of.email && c.managerEmail) {
            if (c.managerEmail->toLower() == of.email->toLower())
                out.push_back(c);
        } else if (c.manager && Text::normalizedKey(*c.manager) == name) {
            out.push_back(c);
        }
    }
    return out;
}

QString OrgChart::summary(const Member &of) const {
    QStringList parts;
    // Builds one line such as "Ann, Engineer. Team: Product › Design. Reports to Bo (Director).
    // Direct reports: Cy, Di [people.csv org chart]". Parts without data are left out, so a bare
    // member gives just the name and the source.
    parts << (of.title ? of.name + QStringLiteral(", ") + *of.title : of.name);
    QStringList team;
    if (of.department && !of.department->isEmpty())
        team << *of.department;
    if (of.team && !of.team->isEmpty())
        team << *of.team;
    if (!team.isEmpty())
        parts << QStringLiteral("Team: ") + team.join(QStringLiteral(" \u203A "));
    if (const auto boss = manager(of))
        parts << QStringLiteral("Reports to ") + boss->name +
                     (boss->title ? QStringLiteral(" (") + *boss->title + QLatin1Char(')') : QString());
    const auto below = reports(of);
    if (!below.empty()) {
        QStringList names;
        // At most 12 names, to keep the line short for managers with many reports; the rest are
        // dropped without a mark.
        for (size_t i = 0; i < below.size() && i < 12; ++i)
            names << below[i].name;
        parts << QStringLiteral("Direct reports: ") + names.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(". ")) + QStringLiteral(" [") + labelOf(source) + QLatin1Char(']');
}

QString OrgChart::context(const QString &text, int limit) const {
    if (limit <= 0 || members.empty())
        return {};
    // Words: runs of letters, apostrophes and hyphens.
    QSet<QString> words, capitalised;
    QString word;
    bool upperFirst = false;
    // Ends the current word, if there is one. Both sets hold lower-case forms, so a word counts as
    // capitalised once it has appeared with a capital anywhere in the text.
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        const QString lower = word.toLower();
        words.insert(lower);
        if (upperFirst)
            capitalised.insert(lower);
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        // Letters outside the basic plane take two UTF-16 units. They are classified as one code
        // point and appended whole, and the index skips the second unit below.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (QChar::isLetter(c) || c == U'\'' || c == U'-') {
            if (word.isEmpty())
                upperFirst = QChar::isUpper(c);
            word.append(text.mid(i, width));
        } else {
            flush();
        }
        i += width - 1;
    }
    // The last word has no separator after it, so it must be flushed here or a name at the end of
    // the text would be missed.
    flush();

    static const QStringList orgPhrases = {"report",    "manager",  "boss",   "team",   "org",   "title", "role",
                                           "works for", "work for", "direct", "who is", "who's", "lead",  "head of"};
    const QString lowerText = text.toLower();
    bool orgQuestion = false;
    // This is a substring search, so "report" also covers "reports" and "reporting".
    for (const QString &p : orgPhrases)
        orgQuestion = orgQuestion || lowerText.contains(p);

    QStringList lines;
    for (const Member &m : members) {
        if (lines.size() >= limit)
            break;
        const QString n = m.name.toLower();
        const QStringList pieces = n.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString first = pieces.isEmpty() ? n : pieces.first();
        // A name without a space is left to the first-name rule, which looks for whole words; as a
        // bare substring, a short name would turn up inside other words.
        const bool byFullName = n.contains(QLatin1Char(' ')) && lowerText.contains(n);
        // First names can be ordinary words, so a capital or an organisation phrase is needed as
        // well. For a member called Mark, "mark the date" finds nothing, while "Mark said" and
        // "who is mark" do. One-character names are ignored.
        const bool byFirstName =
            Text::characterCount(first) >= 2 && words.contains(first) && (capitalised.contains(first) || orgQuestion);
        if (byFullName || byFirstName)
            lines << QStringLiteral("- ") + summary(m);
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- import --------------------------------------------------------------------

std::vector<OrgChart::Member> OrgChart::walk(const QJsonObject &person, const std::optional<Member> &managerAbove) {
    // Collects a person and everybody nested below, the manager ahead of the reports. Without a
    // full name, first and last name are joined, or the first name stands alone.
    std::optional<QString> name = text(person, nameKeys);
    if (!name)
        if (const auto first = text(person, firstNameKeys)) {
            const auto last = text(person, lastNameKeys);
            name = last ? *first + QLatin1Char(' ') + *last : *first;
        }
    std::vector<Member> out;
    std::optional<Member> self;
    if (name) {
        Member m;
        m.name = *name;
        m.title = text(person, titleKeys);
        // Emails are lower-cased on import, which lets fromJSON match the list against the tree
        // with a plain comparison.
        m.email = lowered(text(person, emailKeys));
        m.department = text(person, departmentKeys);
        m.team = text(person, teamKeys);
        m.location = text(person, locationKeys);
        m.manager = text(person, managerKeys);
        // What the person's own entry says wins over the position in the tree. Name and email are
        // filled in separately, each when it is absent.
        if (!m.manager && managerAbove)
            m.manager = managerAbove->name;
        m.managerEmail = lowered(text(person, managerEmailKeys));
        if (!m.managerEmail && managerAbove)
            m.managerEmail = managerAbove->email;
        // A separate copy is kept for the children: m is moved away next, and a reference into the
        // vector would dangle once it grows.
        self = m;
        out.push_back(std::move(m));
    }
    // An object without a name is a mere wrapper, so its children get the nearest named person
    // above as their manager.
    const std::optional<Member> &above = self ? self : managerAbove;
    for (const QString &key : childrenKeys) {
        const QJsonValue v = person.value(key);
        if (!v.isArray())
            continue;
        const QJsonArray children = v.toArray();
        // A list with anything but objects in it is skipped whole. Lists under several of the keys
        // are all walked.
        if (!allObjects(children))
            continue;
        for (const QJsonValue &child : children) {
            auto part = walk(child.toObject(), above);
            out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
    }
    return out;
}

std::vector<OrgChart::Member> OrgChart::fromJSON(const QJsonValue &value) {
    // Shapes are tried from the most definite to the loosest: a bare array, a list under a known
    // key, a tree under a known key, and last the object itself as the top person.
    if (value.isArray()) {
        const QJsonArray a = value.toArray();
        return allObjects(a) ? walkAll(a) : std::vector<Member>();
    }
    if (!value.isObject())
        return {};
    const QJsonObject o = value.toObject();
    for (const QString &key : listKeys) {
        const QJsonValue v = o.value(key);
        if (!v.isArray() || v.toArray().isEmpty() || !allObjects(v.toArray()))
            continue;
        std::vector<Member> listed = walkAll(v.toArray());
        // One reporting line anywhere is enough to use the list as it stands; the tree is
        // consulted when there is none.
        for (const Member &m : listed)
            if (m.manager || m.managerEmail)
                return listed;
        const QJsonValue tree = o.value(QStringLiteral("tree"));
        if (!tree.isObject())
            return listed;
        // A flat list without reporting lines plus a separate tree: take the lines from the tree.
        const std::vector<Member> walked = walk(tree.toObject(), std::nullopt);
        for (Member &m : listed) {
            // Email is the link between list and tree, so members without one get no line from it.
            // This test also keeps two absent emails from comparing equal.
            if (!m.email)
                continue;
            for (const Member &t : walked)
                if (t.email == m.email) {
                    m.manager = t.manager;
                    m.managerEmail = t.managerEmail;
                    break;
                }
        }
        return listed;
    }
    for (const QString &key : treeKeys) {
        const QJsonValue v = o.value(key);
        if (v.isObject())
            return walk(v.toObject(), std::nullopt);
    }
    return walk(o, std::nullopt);
}

QStringList OrgChart::csvFields(QStringView line) {
    QStringList fields;
    QString current;
    bool quoted = false;
    for (const QChar c : line) {
        // Quotes are dropped and switch the meaning of commas, so "Lee, Ann",Engineer gives two
        // fields: Lee, Ann and Engineer.
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted) {
            fields.append(current);
            current.clear();
        } else
            current.append(c);
    }
    // The last field has no comma after it. A line therefore gives at least one field, and "a,"
    // gives two, the second empty.
    fields.append(current);
    return fields;
}

std::vector<OrgChart::Member> OrgChart::fromCSV(const QString &text) {
    // Lines are scanned in place: a large sheet is never held twice as a line list.
    std::optional<QStringList> header;
    std::optional<qsizetype> nameColumn, titleColumn, emailColumn, departmentColumn, teamColumn, locationColumn,
        managerColumn, managerEmailColumn;
    const auto column = [&](const QStringList &names) -> std::optional<qsizetype> {
        // The order of the names decides, not that of the columns: with the header "role,title"
        // the title column is used, as "title" comes first in csvTitle.
        for (const QString &n : names) {
            const qsizetype i = header->indexOf(n);
            if (i >= 0)
                return i;
        }
        return std::nullopt;
    };
    std::vector<Member> out;
    // A sheet may start with a byte-order mark; it is not part of the first header cell.
    qsizetype begin = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    // The bound includes the text's size, so a final newline gives one more empty line, which is
    // skipped. After the last line, begin is one past the size and the loop ends.
    while (begin <= text.size()) {
        qsizetype end = begin;
        while (end < text.size() && !isNewline(text.at(end)))
            ++end;
        const QStringView line = QStringView(text).mid(begin, end - begin);
        begin = end + 1;
        if (Text::trimmedBlanks(line.toString()).isEmpty())
            continue;
        const QStringList fields = csvFields(line);
        if (!header) {
            QStringList cells;
            for (const QString &f : fields)
                cells << f.toLower().remove(QLatin1Char(' '));
            // The header must be set before the first column() call, which reads it. It is the
            // first line that isn't blank, and without a name column the sheet yields nobody.
            header = cells;
            nameColumn = column(csvName);
            if (!nameColumn)
                return {};
            titleColumn = column(csvTitle);
            emailColumn = column(csvEmail);
            departmentColumn = column(csvDepartment);
            teamColumn = column(csvTeam);
            locationColumn = column(csvLocation);
            managerColumn = column(csvManager);
            managerEmailColumn = column(csvManagerEmail);
            continue;
        }
        const auto field = [&](const std::optional<qsizetype> &col) -> std::optional<QString> {
            // Rows may be shorter than the header, so missing trailing cells read as absent
            // instead of indexing past the end.
            if (!col || *col >= fields.size())
                return std::nullopt;
            const QString v = Text::trimmedBlanks(fields.at(*col));
            if (v.isEmpty())
                return std::nullopt;
            return v;
        };
        const auto name = field(nameColumn);
        if (!name)
            continue;
        Member m;
        m.name = *name;
        m.title = field(titleColumn);
        m.email = lowered(field(emailColumn));
        m.department = field(departmentColumn);
        m.team = field(teamColumn);
        m.location = field(locationColumn);
        m.manager = field(managerColumn);
        m.managerEmail = lowered(field(managerEmailColumn));
        out.push_back(std::move(m));
    }
    return out;
}

std::optional<OrgChart> OrgChart::parse(const QByteArray &bytes, const QString &source) {
    // Spreadsheet exports start with a UTF-8 byte-order mark; with it the first
    // header cell would never read as "name".
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    std::vector<Member> found;
    QString chosenSource = source;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Content that parses as JSON is never retried as CSV, even when no people are found in it.
    if (error.error == QJsonParseError::NoError && (document.isArray() || document.isObject())) {
        if (document.isObject()) {
            found = fromJSON(document.object());
            const QJsonValue s = document.object().value(QStringLiteral("source"));
            // A source named inside the file takes precedence over the one passed in.
            if (s.isString() && !s.toString().isEmpty())
                chosenSource = s.toString();
        } else {
            found = fromJSON(document.array());
        }
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The type must be spelled out as QString: decode() returns a lazy object, and the
        // conversion has to happen before hasError() is asked. Bytes that aren't valid UTF-8 leave
        // the list empty, so the import is refused below.
        const QString decoded = decoder.decode(data);
        if (!decoder.hasError())
            found = fromCSV(decoded);
    }

    std::vector<Member> members;
    QSet<QString> seen;
    for (Member &m : found) {
        // The first entry for an email wins. Names serve as the key for people without an email,
        // so namesakes with different addresses are both kept.
        const QString key = m.email ? m.email->toLower() : Text::normalizedKey(m.name);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        members.push_back(std::move(m));
    }
    qsizetype described = 0;
    for (const Member &m : members)
        if (m.title || m.manager || m.managerEmail)
            ++described;
    // Needs three people, at least half of them with a title or a manager. Of 5 members, 2
    // described give 4 < 5 and are refused, while 3 give 6 and pass. Doubling avoids rounding a
    // half.
    if (members.size() < 3 || 2 * described < qsizetype(members.size()))
        return std::nullopt;
    return OrgChart(std::move(members), chosenSource, Clock::shared()->now());
}

// ---- stored form ---------------------------------------------------------------

OrgChart::Member OrgChart::Member::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("OrgChart.Member"));
    Member m;
    m.name = r.string(QStringLiteral("name"));
    m.title = r.optionalString(QStringLiteral("title"));
    m.email = r.optionalString(QStringLiteral("email"));
    m.department = r.optionalString(QStringLiteral("department"));
    m.team = r.optionalString(QStringLiteral("team"));
    m.location = r.optionalString(QStringLiteral("location"));
    m.manager = r.optionalString(QStringLiteral("manager"));
    m.managerEmail = r.optionalString(QStringLiteral("managerEmail"));
    return m;
}

QJsonObject OrgChart::Member::toJson() const {
    // Writes the keys that fromJson reads. The stored form has one fixed spelling per field,
    // unlike the import, so a renamed key must change in both.
    QJsonObject o{{QStringLiteral("name"), name}};
    JSON::insertOptional(o, QStringLiteral("title"), title);
    JSON::insertOptional(o, QStringLiteral("email"), email);
    JSON::insertOptional(o, QStringLiteral("department"), department);
    JSON::insertOptional(o, QStringLiteral("team"), team);
    JSON::insertOptional(o, QStringLiteral("location"), location);
    JSON::insertOptional(o, QStringLiteral("manager"), manager);
    JSON::insertOptional(o, QStringLiteral("managerEmail"), managerEmail);
    return o;
}

OrgChart OrgChart::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("OrgChart"));
    // The stored import time is restored rather than set anew as in parse, and parse's duplicate
    // and size checks are not repeated here.
    return OrgChart(r.list<Member>(QStringLiteral("members")), r.string(QStringLiteral("source")),
                    r.date(QStringLiteral("importedAt")));
}

QJsonObject OrgChart::toJson() const {
    return QJsonObject{{QStringLiteral("members"), JSON::toValue(members)},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("importedAt"), JSON::formatDate(importedAt)}};
}

} // namespace doduvadiv
