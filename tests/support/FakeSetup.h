#pragma once
// Environment for the fake command-line tools, restored afterwards, and what
// their runs are expected to fail with.

#include "base/Async.h"
#include "net/LLMError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QtGlobal>

class FakeEnv {
public:
    FakeEnv() = default;
    FakeEnv(const FakeEnv &) = delete;
    FakeEnv &operator=(const FakeEnv &) = delete;
    ~FakeEnv()
    {
        // Backwards, so a name set twice ends with the value it had first.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            const auto &[name, value] = *it;
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }
    FakeEnv &set(const char *name, const QByteArray &value)
    {
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value);
        return *this;
    }
    // Chunks written one after another by the "raw" scenario.
    FakeEnv &stdoutChunks(const QList<QByteArray> &chunks)
    {
        QByteArray joined;
        for (const QByteArray &c : chunks)
            joined += (joined.isEmpty() && &c == &chunks.first() ? QByteArray() : QByteArray(",")) + c.toPercentEncoding();
        return set("FAKE_STDOUT", joined);
    }

private:
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// The LLMError a run of a command-line tool ends with; a run that ends any
// other way stops the test program.
inline doduvadiv::LLMError expectLLMError(QCoro::Task<QString> task)
{
    try {
        doduvadiv::waitFor(std::move(task));
    } catch (const doduvadiv::LLMError &e) {
        return e;
    }
    qFatal("expected an LLMError");
}
