#include "support/TestMain.h"
#include "hints/HintEventStream.h"

#include <QTest>

#include <thread>

using namespace doduvadiv;

namespace {
// Every text received, then "end" when the stream finished.
struct Receiver {
    QStringList seen;
    explicit Receiver(HintEventStream &stream) {
        QObject::connect(&stream, &HintEventStream::event, [this](const HintEvent &e) { seen.append(e.text()); });
        QObject::connect(&stream, &HintEventStream::finished, [this] { seen.append(QStringLiteral("end")); });
    }
};
QStringList numbered(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(QString::number(i));
    return out;
}
} // namespace

class TestHintEventStream : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Events another thread yielded just before finish still arrive, in order, before the end.
    void finishDeliversWhatAnotherThreadYielded() {
        HintEventStream stream;
        Receiver receiver(stream);
        std::thread worker([&stream] {
            for (int i = 0; i < 100; ++i)
                stream.yield(HintEvent::makeNote(QString::number(i)));
        });
        worker.join();
        stream.finish();
        QCOMPARE(receiver.seen, numbered(100) << QStringLiteral("end"));
        stream.yield(HintEvent::makeNote(QStringLiteral("late")));
        QTest::qWait(10);
        QCOMPARE(receiver.seen.size(), 101);
    }

    // A receiver that finishes the stream while events wait: they are delivered first.
    void finishFromAReceiver() {
        HintEventStream stream;
        Receiver receiver(stream);
        QObject::connect(&stream, &HintEventStream::event, &stream, [&stream](const HintEvent &e) {
            if (e.text() == QStringLiteral("0"))
                stream.finish();
        });
        std::thread worker([&stream] {
            for (int i = 0; i < 3; ++i)
                stream.yield(HintEvent::makeNote(QString::number(i)));
        });
        worker.join();
        QTRY_COMPARE(receiver.seen, numbered(3) << QStringLiteral("end"));
    }

    // An owner being destroyed closes the stream without delivering.
    void closeDropsWhatIsBuffered() {
        HintEventStream stream;
        Receiver receiver(stream);
        std::thread worker([&stream] { stream.yield(HintEvent::makeNote(QStringLiteral("0"))); });
        worker.join();
        stream.close();
        QTest::qWait(10);
        QCOMPARE(receiver.seen, QStringList{QStringLiteral("end")});
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestHintEventStream)
#include "tst_hinteventstream.moc"
