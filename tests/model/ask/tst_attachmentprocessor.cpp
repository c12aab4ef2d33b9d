// Attachments of every kind turned into text with the real tools: documents
// from small fixture files, an image with printed text read by tesseract,
// speech transcribed on this computer from WAV, from AAC and from a video's
// soundtrack (made here with espeak-ng and ffmpeg).
#include "support/TestMain.h"
#include "base/AppPaths.h"
#include "support/AnswersRig.h"

#include "model/ask/AttachmentProcessor.h"
#include "model/meetings/BackgroundImport.h"

#include "PocketsphinxEngine.h"
#include "platform/SpokenSamples.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using Kind = ChatAttachment::Kind;
using Status = ChatAttachment::Status;

namespace {
QString fixture(const QString &name) {
    return QStringLiteral(DODUVADIV_TEST_SOURCE_DIR) + QStringLiteral("/model/ask/fixtures/") + name;
}
bool has(const QString &tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

ChatAttachment processed(const QString &path, std::shared_ptr<SpeechEngine> speech = {}) {
    const std::optional<ChatAttachment> imported = AttachmentProcessor::importFile(path, AppPaths::rootDirectory());
    if (!imported)
        return ChatAttachment{};
    return QCoro::waitFor(
        AttachmentProcessor::process(*imported, ProcessRunner(AppPaths::rootDirectory()), std::move(speech)));
}

bool ffmpeg(const QStringList &arguments) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}
} // namespace

class TestAttachmentProcessor : public QObject {
    Q_OBJECT
    test::TestEnv env;
    const QString said = QStringLiteral("the project is on schedule and the project is on schedule");

    QString spoken() {
        const QString wav = test::speak(env.tempDir(), QStringLiteral("spoken.wav"), said, 100);
        if (wav.isEmpty())
            QTest::qFail("espeak-ng made no speech", __FILE__, __LINE__);
        return wav;
    }
    void checkHeard(const ChatAttachment &a) {
        QCOMPARE(a.status, Status::Ready);
        QVERIFY2(test::wordsRight(a.text, said) >= 0.5, qPrintable(a.text));
    }

private Q_SLOTS:
    void initTestCase() {
        for (const QString &tool : QStringList{"pdftotext", "catdoc", "unzip", "tesseract", "ffmpeg", "espeak-ng"})
            if (!has(tool))
                QSKIP(qPrintable(tool + QStringLiteral(" is not installed (scripts/install-deps installs it)")));
    }

    void kinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("pdf") << "brief.pdf" << int(Kind::Document);
        QTest::newRow("docx") << "plan.docx" << int(Kind::Document);
        QTest::newRow("odt") << "notes.odt" << int(Kind::Document);
        QTest::newRow("rtf") << "memo.rtf" << int(Kind::Document);
        QTest::newRow("pages, unknown to the registry") << "deck.pages" << int(Kind::Document);
    }
    void kinds() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(*AttachmentProcessor::kind(fixture(name))), kind);
    }

    void documents_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");  // when ready
        QTest::addColumn<QString>("error"); // when failed
        QTest::newRow("pdf") << "brief.pdf" << "Quarterly brief: renewal closes in June.\nOwner: Dana Reyes" << "";
        QTest::newRow("docx, runs joined, blank paragraph dropped")
            << "plan.docx" << "Hiring plan: two engineers by June.\nBudget\tapproved by Dana." << "";
        QTest::newRow("odt, spaces and line breaks")
            << "notes.odt" << "Offsite agenda\nDay one:  roadmap\nDay two: hiring" << "";
        QTest::newRow("rtf, no-break space") << "memo.rtf"
                                             << "Vendor memo: the contract renews in April.\nContact: Lee Park." << "";
        QTest::newRow("pdf that isn't one") << "broken.pdf" << "" << "Couldn't open the PDF";
        // Messages name the stored copy ("1A2B3C4D-blank.docx"), written here as "*-".
        QTest::newRow("docx without text") << "blank.docx" << "" << "No text found in *-blank.docx";
        QTest::newRow("pages") << "deck.pages" << ""
                               << "Couldn't read *-deck.pages: this kind of document can't be read here";
    }
    void documents() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const ChatAttachment a = processed(fixture(name));
        QCOMPARE(a.kind, Kind::Document);
        if (error.isEmpty()) {
            QCOMPARE(a.status, Status::Ready);
            QCOMPARE(a.text, text);
            QVERIFY(!a.error);
        } else {
            QCOMPARE(a.status, Status::Failed);
            QCOMPARE(a.error.value_or(QString()), QString(error).replace("*", a.id.left(8)));
        }
    }

    void cleaningKeepsLinesAndDropsBlanks() {
        QCOMPARE(BackgroundImport::clean(QStringLiteral(" \t a\u00a0b \r\n\n\u2028  \u2003c\u2029\fd\u0085e ")),
                 QStringLiteral("a b\nc\nd\ne"));
    }

    // A large picture is brought down to 1568 pixels as a JPEG beside the
    // copy, and the printed words are read from it.
    void imageIsResizedAndRead() {
        QImage picture(3000, 1000, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(140);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("LAUNCH IN MAY"));
        }
        const QString path = env.tempDir() + QStringLiteral("/slide.png");
        QVERIFY(picture.save(path));
        const ChatAttachment a = processed(path);
        QCOMPARE(a.kind, Kind::Image);
        QCOMPARE(a.status, Status::Ready);
        QVERIFY(a.path.endsWith(QStringLiteral("-slide.resized.jpg")));
        QImage resized(a.path);
        QCOMPARE(resized.size(), QSize(1567, 522)); // 1568 / 3000 × 3000, truncated
        QCOMPARE(resized.pixelColor(5, 5), QColor(Qt::white)); // transparency is not black
        QVERIFY2(a.text.startsWith(AttachmentProcessor::imageTextPrefix), qPrintable(a.text));
        QVERIFY2(a.text.contains(QStringLiteral("LAUNCH IN MAY")), qPrintable(a.text));
    }

    void imagesWithoutTextOrBitmap() {
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::gray);
        const QString plain = env.tempDir() + QStringLiteral("/plain.png");
        QVERIFY(small.save(plain));
        const ChatAttachment blank = processed(plain);
        QCOMPARE(blank.status, Status::Ready); // no text is not a failure for an image
        QCOMPARE(blank.text, QString());
        QCOMPARE(QImage(blank.path).size(), QSize(40, 30)); // re-encoded at its own size
        const QString broken = env.tempDir() + QStringLiteral("/broken.png");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n truncated");
        f.close();
        const ChatAttachment bad = processed(broken);
        QCOMPARE(bad.status, Status::Failed);
        QCOMPARE(bad.error.value_or(QString()), QStringLiteral("Couldn't read the image"));
    }

    void speechIsTranscribed_data() {
        QTest::addColumn<QString>("format"); // how the spoken WAV is handed over
        QTest::newRow("wav") << "wav";
        QTest::newRow("aac in m4a, through ffmpeg") << "m4a";
        QTest::newRow("video soundtrack") << "mp4";
    }
    void speechIsTranscribed() {
        QFETCH(QString, format);
        if (!PocketsphinxEngine().supportedLocale(QStringLiteral("en-US")))
            QSKIP("the US-English pocketsphinx model is not installed");
        const QString wav = spoken();
        QString path = wav;
        if (format == QLatin1String("m4a")) {
            path = env.tempDir() + QStringLiteral("/memo.m4a");
            QVERIFY(ffmpeg({"-i", wav, "-c:a", "aac", path}));
        } else if (format == QLatin1String("mp4")) {
            path = env.tempDir() + QStringLiteral("/clip.mp4");
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:d=6", "-i", wav, "-shortest", "-c:v",
                            "mpeg4", "-c:a", "aac", path}));
        }
        const ChatAttachment a = processed(path, std::make_shared<PocketsphinxEngine>());
        QCOMPARE(a.kind, format == QLatin1String("mp4") ? Kind::Video : Kind::Audio);
        checkHeard(a);
        if (format == QLatin1String("mp4")) {
            QVERIFY(a.path.endsWith(QStringLiteral("-clip.mp4"))); // still the video
            QVERIFY(QFile::exists(a.path.chopped(4) + QStringLiteral(".audio.m4a")));
        }
    }

    void silentVideoAndUnreadableAudioFail() {
        const QString silent = env.tempDir() + QStringLiteral("/silent.mp4");
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:d=1", "-c:v", "mpeg4", silent}));
        const auto speech = std::make_shared<PocketsphinxEngine>();
        const ChatAttachment video = processed(silent, speech);
        QCOMPARE(video.status, Status::Failed);
        QCOMPARE(video.error.value_or(QString()), AttachmentProcessor::noAudioTrack);
        QVERIFY(!QFile::exists(video.path.chopped(4) + QStringLiteral(".audio.m4a")));
        // A cut-off video fails with ffmpeg's own words, not as one without sound.
        const QString whole = env.tempDir() + QStringLiteral("/whole.mp4");
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:d=1", "-f", "lavfi", "-i", "sine=d=1", "-shortest",
                        "-c:v", "mpeg4", "-c:a", "aac", whole}));
        QFile wholeFile(whole);
        QVERIFY(wholeFile.open(QIODevice::ReadOnly));
        const QString cut = env.tempDir() + QStringLiteral("/cut.mp4");
        QFile cutFile(cut);
        QVERIFY(cutFile.open(QIODevice::WriteOnly));
        cutFile.write(wholeFile.read(600));
        cutFile.close();
        const ChatAttachment truncated = processed(cut, speech);
        QCOMPARE(truncated.status, Status::Failed);
        const QString said = truncated.error.value_or(QString());
        QVERIFY2(said != AttachmentProcessor::noAudioTrack && said.contains(QStringLiteral("Invalid data")),
                 qPrintable(said));
        const QString junk = env.tempDir() + QStringLiteral("/memo.mp3");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, '\x07'));
        f.close();
        const ChatAttachment audio = processed(junk, speech);
        QCOMPARE(audio.kind, Kind::Audio);
        QCOMPARE(audio.status, Status::Failed);
        QCOMPARE(audio.error.value_or(QString()),
                 QStringLiteral("Couldn't read the audio file ") + audio.id.left(8) + QStringLiteral("-memo.mp3"));
    }

    // Through the Ask draft: a document is taken and read like a text file.
    void draftTakesDocuments() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        QCOMPARE(chat.addAttachments({fixture(QStringLiteral("brief.pdf")), fixture(QStringLiteral("memo.rtf"))}),
                 QStringList());
        QVERIFY(QTest::qWaitFor([&] { return !chat.draftIsProcessing(); }, 30000));
        QCOMPARE(chat.chatDraft().size(), size_t(2));
        for (const ChatAttachment &a : chat.chatDraft())
            QCOMPARE(a.status, Status::Ready);
        QVERIFY(chat.chatDraft()[0].text.contains(QStringLiteral("Dana Reyes")));
    }
};

DODUVADIV_TEST_MAIN(TestAttachmentProcessor)
#include "tst_attachmentprocessor.moc"
