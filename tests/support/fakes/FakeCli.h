#pragma once
// Shared pieces of the fake command-line tools. Steered by environment:
//   FAKE_RECORD     file to write {"args","cwd","path","env","stdin"} into
//   FAKE_SCENARIO   what to do (each fake documents its own; "raw" is common)
//   FAKE_REPLY      the answer text
//   FAKE_DELAY_MS   pause between written chunks
//   FAKE_IGNORE_TERM  "1": ignore SIGTERM
// The "raw" scenario writes FAKE_STDOUT (comma-separated percent-encoded
// chunks), FAKE_STDERR (percent-encoded), sleeps FAKE_SLEEP_MS and exits FAKE_EXIT.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace fake {

inline QByteArray env(const char *name) { return qgetenv(name); }
inline int envInt(const char *name, int fallback = 0)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

inline void writeOut(const QByteArray &bytes, FILE *to = stdout)
{
    fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    fflush(to);
}

inline void pause()
{
    if (int ms = envInt("FAKE_DELAY_MS"))
        QThread::msleep(ulong(ms));
}

inline void setup(const QStringList &args)
{
    if (env("FAKE_IGNORE_TERM") == "1")
        signal(SIGTERM, SIG_IGN);
    const QByteArray record = env("FAKE_RECORD");
    if (record.isEmpty())
        return;
    QByteArray in;
    QFile input;
    if (input.open(stdin, QIODevice::ReadOnly))
        in = input.readAll(); // null device: end of file at once
    QJsonObject e;
    for (const char *name : {"CURSOR_API_KEY", "FAKE_EXTRA"})
        if (qEnvironmentVariableIsSet(name))
            e.insert(QString::fromLatin1(name), QString::fromUtf8(qgetenv(name)));
    QJsonObject o{{"args", QJsonArray::fromStringList(args)},
                  {"cwd", QDir::currentPath()},
                  {"path", QString::fromUtf8(qgetenv("PATH"))},
                  {"env", e},
                  {"stdin", QString::fromUtf8(in)},
                  {"pid", QCoreApplication::applicationPid()}};
    QFile f(QString::fromUtf8(record));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The "raw" scenario: returns the exit code.
inline int raw()
{
    const QList<QByteArray> chunks = env("FAKE_STDOUT").split(',');
    for (int i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            pause();
        writeOut(QByteArray::fromPercentEncoding(chunks[i]));
    }
    writeOut(QByteArray::fromPercentEncoding(env("FAKE_STDERR")), stderr);
    if (int ms = envInt("FAKE_SLEEP_MS"))
        QThread::msleep(ulong(ms));
    return envInt("FAKE_EXIT");
}

inline int hang()
{
    QThread::sleep(60);
    return 0;
}

inline int usage(const QString &problem)
{
    writeOut("error: " + problem.toUtf8() + "\n", stderr);
    return 2;
}

inline QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// The answer: FAKE_REPLY, else `fallback`; the prompt itself in the "echo" scenario.
inline QString reply(const QString &fallback, const QString &prompt)
{
    if (env("FAKE_SCENARIO") == "echo")
        return prompt;
    const QString text = QString::fromUtf8(env("FAKE_REPLY"));
    return text.isEmpty() ? fallback : text;
}

// A whole assistant message of stream-JSON, as the agent tools write it.
inline QByteArray assistant(const QString &text)
{
    return json({{"type", "assistant"},
                 {"message", QJsonObject{{"role", "assistant"},
                                         {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}}}});
}

// The reply cut into small pieces, as a model streams it.
inline QStringList pieces(const QString &reply, int size = 4)
{
    QStringList out;
    for (int i = 0; i < reply.size(); i += size)
        out << reply.mid(i, size);
    return out;
}

// Writes the lines, cut mid-line into chunks of 7 bytes when asked.
inline void emitLines(const QByteArray &all, bool split)
{
    if (!split) {
        for (const QByteArray &line : all.split('\n')) {
            if (line.isEmpty())
                continue;
            writeOut(line + '\n');
            pause();
        }
        return;
    }
    for (int i = 0; i < all.size(); i += 7) {
        writeOut(all.mid(i, 7));
        pause();
    }
}

} // namespace fake
