// A misbehaving MCP server on standard input/output, for the transport tests.
// FAKE_SCENARIO:
//   noisy (default) answers every request {"result":{"method":m,"params":p}},
//                   each reply preceded by a log line, a non-JSON line, a
//                   notification and replies with ids nobody asked for
//   split           writes each reply in two pieces, 200 ms apart
//   pairs           holds a reply until the next request, then writes both at once
//   stringid        answers with the id written as a decimal string
//   huge            before the first reply writes 100 MB without a line feed
//   complain        writes "fatal: missing API key" to standard error and exits 3
//   silent          exits at once without a word
//   ignorefirst     never answers the first request
//   closein         closes its standard input and sleeps
//   stderrflood     writes 1,000 characters to standard error, then exits
// FAKE_PIDFILE: where to write its pid.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void out(const QByteArray &bytes) {
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

QByteArray reply(const QJsonValue &id, const QJsonObject &request) {
    const QJsonObject result{{"method", request.value("method")}, {"params", request.value("params")}};
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

int main() {
    const QByteArray scenario = qgetenv("FAKE_SCENARIO");
    if (const QByteArray pidFile = qgetenv("FAKE_PIDFILE"); !pidFile.isEmpty()) {
        QFile f(QString::fromUtf8(pidFile));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(qint64(getpid())));
    }
    if (scenario == "complain") {
        fputs("fatal: missing API key\n", stderr);
        return 3;
    }
    if (scenario == "silent")
        return 0;
    if (scenario == "stderrflood") {
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += char('a' + i % 26);
        fputs(("start" + text).c_str(), stderr);
        return 1;
    }
    if (scenario == "closein") {
        fclose(stdin);
        QThread::sleep(60);
        return 0;
    }
    bool first = true;
    QByteArray held;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (!request.contains("id"))
            continue; // notifications get no answer
        const QJsonValue id = request.value("id");
        const bool wasFirst = std::exchange(first, false);
        if (scenario == "ignorefirst" && wasFirst)
            continue;
        if (scenario == "huge" && wasFirst) {
            const QByteArray block(1024 * 1024, 'x');
            for (int i = 0; i < 100; ++i)
                out(block);
            out("\n");
        }
        if (scenario == "stringid") {
            out(reply(QString::number(id.toInteger()), request));
        } else if (scenario == "split") {
            const QByteArray bytes = reply(id, request);
            out(bytes.left(bytes.size() / 2));
            QThread::msleep(200);
            out(bytes.mid(bytes.size() / 2));
        } else if (scenario == "pairs") {
            if (held.isEmpty()) {
                held = reply(id, request);
            } else {
                out(held + reply(id, request));
                held.clear();
            }
        } else {
            out("server log: handling a request\n");
            out("{not json\n");
            out(R"({"jsonrpc":"2.0","method":"notifications/message","params":{"level":"info"}})" "\n");
            out(R"({"jsonrpc":"2.0","id":"7x","result":{}})" "\n");
            out(R"({"jsonrpc":"2.0","id":null,"result":{}})" "\n");
            out(R"({"jsonrpc":"2.0","id":424242,"result":{}})" "\n");
            out(R"([1,2,3])" "\n");
            out(reply(id, request));
        }
    }
    return 0;
}
