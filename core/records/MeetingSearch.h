#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// The meeting search that the Ask prompt (agent/ChatContext.h) and the MCP
// server share: which meetings match a question, and which of their lines.
namespace MeetingSearch {

// At most `limit` meetings, best first: the newest when the question asks
// for recent ones, else by words shared with the question (title, recap,
// key points, hint terms and attendees count three times, the transcript once).
std::vector<MeetingRecord> relevant(const QString &question, std::span<const MeetingRecord> meetings, int limit);
std::vector<MeetingRecord> relevant(const QString &question, const std::vector<MeetingRecord> &meetings, int limit);

// The transcript as "[m:ss] text" lines: every line (cut to 40,000
// characters) when `full`, else the lines sharing a word with the question
// and their neighbours (cut to 5,000), or "(no matching lines)".
QString transcript(const MeetingRecord &meeting, const QString &question, bool full);

// The words `relevant` scores a meeting by, kept so a meeting can be
// ranked again without its transcript: sorted, each once.
struct MeetingWords {
    QStringList description; // title, recap, key points, hint terms, attendees
    QStringList transcript;  // every transcript line, as transcriptText writes it
    bool containsDescription(const QString &word) const;
    bool containsTranscript(const QString &word) const;
};
MeetingWords wordsOf(const MeetingRecord &meeting);

// Gathers words as wordsOf cuts them, text by text, each kept once. Readers
// of meeting files feed it the transcript's UTF-8 texts straight from the
// file, without building the lines. Its buffers are kept between takes, so
// one collector per thread serves many meetings. Not thread-safe.
class WordCollector {
public:
    // The words of one text, cut as a whole.
    void add(QStringView text);
    void addUTF8(std::string_view text);
    // One transcript line as transcriptText writes it: "You", or the guessed
    // speaker and "probably", then the text.
    void addLine(std::string_view text, bool you, std::optional<std::string_view> guess);
    void addLine(QStringView text, bool you, std::optional<QStringView> guess);
    void addLine(std::string_view text, bool you, std::optional<QStringView> guess);
    // Every word added since the last take, sorted; the collector is empty again.
    QStringList take();

private:
    // The words of a text when it is all ASCII (false, nothing added, when not).
    bool addIfASCII(std::string_view text);
    // The ASCII word of text[start, end), three bytes or more, hashed from its bytes.
    void addASCIIWord(std::string_view text, size_t start, size_t end);
    void addSimple(const char16_t *p, const char16_t *end);
    // The word of `size` units written at the end of m_text: kept, or
    // dropped again when it is already there.
    void insert(size_t size);
    // A word of lower-cased ASCII bytes, hashed by the caller: its units are
    // written only when it is new.
    void insertASCII(const char *bytes, size_t size, size_t hash, quint64 head);
    char16_t *room(size_t size);
    void grow();

    struct Word {
        quint32 start = 0;
        quint32 size = 0;
        size_t hash = 0;
        quint64 head = 0; // the low bytes of the first eight units
        bool ascii = false;
    };
    std::vector<char16_t> m_text; // every kept word, lower-cased, end to end, up to m_used
    size_t m_used = 0;
    std::vector<Word> m_words;    // each once
    std::vector<quint32> m_slots; // open addressing: index into m_words + 1, or 0
    std::vector<quint64> m_units; // addIfASCII's text, a bit a byte: set for the bytes of words
    bool m_you = false;
    bool m_probably = false;
};

// A question as `relevant` reads it: the newest meetings when it asks for
// recent ones, else its words, which score a meeting. A meeting can be
// scored as its texts are read (Scan), without taking all its words.
class Question {
public:
    explicit Question(const QString &text);

    // Meetings are ranked by score: the question does not ask for recent
    // ones, and it has words.
    bool scores() const { return !m_recent && !m_words.isEmpty(); }
    bool recent() const { return m_recent; }
    const QStringList &words() const { return m_words; } // sorted

    // Which of the question's words occur among the words of some texts, cut
    // as wordsOf cuts them. Not thread-safe; the question outlives it.
    class Scan {
    public:
        explicit Scan(const Question &question);
        void scan(QStringView text);
        void scanUTF8(std::string_view text);
        // One transcript line, as transcriptText writes it.
        void scanLine(std::string_view text, bool you, std::optional<std::string_view> guess);
        void scanTranscript(const MeetingRecord &m);
        qsizetype count() const { return m_count; }
        bool complete() const { return m_count == m_question->m_words.size(); }

    private:
        void mark(qsizetype i);
        const Question *m_question;
        std::vector<bool> m_found;
        qsizetype m_count = 0;
    };

    // 3 for each word in the meeting's description, 1 for each one its
    // transcript holds (as `transcript` found them).
    qsizetype score(const MeetingRecord &meeting, const Scan &transcript) const;
    qsizetype score(const MeetingWords &words) const;

private:
    bool m_recent = false;
    QStringList m_words;
    std::vector<QByteArray> m_ascii; // each word's bytes when it is ASCII, else empty
    quint64 m_asciiSizes = 0;        // bit n: an ASCII word of n bytes (n below 64)
    qsizetype m_you = -1, m_probably = -1; // where those words are, when asked
};

// `relevant` over meetings whose words were taken beforehand: the indices
// of the chosen meetings, best first. `meetings[i]` needs no transcript.
std::vector<size_t> relevantIndices(const QString &question, const std::vector<const MeetingRecord *> &meetings,
                                    const std::vector<const MeetingWords *> &words, int limit);
// The same with each meeting's score given (called only when the question scores).
std::vector<size_t> relevantIndices(const Question &question, const std::vector<const MeetingRecord *> &meetings,
                                    const std::function<qsizetype(size_t)> &score, int limit);
} // namespace MeetingSearch

} // namespace doduvadiv
