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

#include "support/Fifo.h"

#include "base/Text.h"

#include <QDir>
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
// The source directory is fixed when the test is built, so the fixtures are found from whatever
// directory it is run in.
QString fixture(const QString &name) {
    return QStringLiteral(DODUVADIV_TEST_SOURCE_DIR) + QStringLiteral("/model/ask/fixtures/") + name;
}
// findExecutable() searches PATH and returns an empty string when the tool isn't there.
bool has(const QString &tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

// Takes a file through both steps, import and processing, and returns the finished attachment. A
// refused import gives a default-constructed one instead of an empty optional being dereferenced.
// Documents and images go without a speech engine; the audio and video tests pass one.
ChatAttachment processed(const QString &path, std::shared_ptr<SpeechEngine> speech = {}) {
    const std::optional<ChatAttachment> imported = AttachmentProcessor::importFile(path, AppPaths::rootDirectory());
    if (!imported)
        return ChatAttachment{};
    // waitFor() runs an event loop until the coroutine has finished, so callers can check the
    // result on their next line.
    return QCoro::waitFor(
        AttachmentProcessor::process(*imported, ProcessRunner(AppPaths::rootDirectory()), std::move(speech)));
}

// With -nostdin ffmpeg can't stop to ask a question, and -y lets it replace an output that exists.
// The exit code is looked at only once the process has finished within its minute.
bool ffmpeg(const QStringList &arguments) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}
} // namespace

// The env member is shared by the tests of this class, so the files they write into its folder
// have names of their own or are truncated first. Tests of the Ask draft build an AnswersRig and
// use that rig's folder instead.
class TestAttachmentProcessor : public QObject {
    Q_OBJECT
    test::TestEnv env;
    // Used both to make the speech and to check what was heard, so the two can't drift apart.
    const QString said = QStringLiteral("the project is on schedule and the project is on schedule");

    // Calls qFail() directly because the QFAIL macro ends in a plain return, which a method that
    // returns a string can't have.
    QString spoken() {
        const QString wav = test::speak(env.tempDir(), QStringLiteral("spoken.wav"), said, 100);
        if (wav.isEmpty())
            QTest::qFail("espeak-ng made no speech", __FILE__, __LINE__);
        return wav;
    }
    // Half of the words right is enough, since recognition of a synthetic voice isn't exact; the
    // text heard is printed when it falls short. A failed check returns from this helper alone, so
    // the caller's later checks still run.
    void checkHeard(const ChatAttachment &a) {
        QCOMPARE(a.status, Status::Ready);
        QVERIFY2(test::wordsRight(a.text, said) >= 0.5, qPrintable(a.text));
    }

private Q_SLOTS:
    // A skip in initTestCase() skips the whole class. The list holds the tools that make the test
    // files, such as espeak-ng and qpdf, as well as those that read them.
    void initTestCase() {
        for (const QString &tool :
             QStringList{"pdftotext", "catdoc", "unzip", "tesseract", "ffmpeg", "espeak-ng", "qpdf"})
            if (!has(tool))
                QSKIP(qPrintable(tool + QStringLiteral(" is not installed (scripts/install-deps installs it)")));
    }

    // Kinds are passed as ints, so the enum needs no registration with the meta-type system to go
    // through the table.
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

    // Each row fills one of the two columns: an empty error means the document must be ready with
    // exactly this text.
    void documents_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");  // when ready
        QTest::addColumn<QString>("error"); // when failed
        QTest::newRow("pdf") << "brief.pdf" << "Quarterly brief: renewal closes in June.\nOwner: Dana Reyes" << "";
        // The tab between "Budget" and "approved" has to survive the clean-up of the text.
        QTest::newRow("docx, runs joined, blank paragraph dropped")
            << "plan.docx" << "Hiring plan: two engineers by June.\nBudget\tapproved by Dana." << "";
        // Both spaces after "Day one:" are expected, so spaces inside a line are not folded into
        // one.
        QTest::newRow("odt, spaces and line breaks")
            << "notes.odt" << "Offsite agenda\nDay one:  roadmap\nDay two: hiring" << "";
        QTest::newRow("rtf, no-break space") << "memo.rtf"
                                             << "Vendor memo: the contract renews in April.\nContact: Lee Park." << "";
        QTest::newRow("pdf that isn't one") << "broken.pdf" << "" << "Couldn't open the PDF";
        // Messages name the stored copy ("1A2B3C4D-blank.docx"), written here as "*-".
        QTest::newRow("docx without text") << "blank.docx" << "" << "No text found in *-blank.docx";
        // The same file counts as a document in kinds(): having a kind doesn't mean that it can be
        // read.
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
            // The star stands for the first eight characters of the attachment's id, known only
            // after the import. An error without a star, like that of the broken PDF, passes
            // through unchanged.
            QCOMPARE(a.error.value_or(QString()), QString(error).replace("*", a.id.left(8)));
        }
    }

    void cleaningKeepsLinesAndDropsBlanks() {
        // The first line is trimmed to "a b", with its no-break space turned into a plain one. The
        // line ends and the U+2028 after it leave blank lines, which are dropped, and "c" loses
        // the wide space before it. U+2029 with a form feed parts "c" from "d", and U+0085 parts
        // "d" from "e".
        QCOMPARE(BackgroundImport::clean(QStringLiteral(" \t a\u00a0b \r\n\n\u2028  \u2003c\u2029\fd\u0085e ")),
                 QStringLiteral("a b\nc\nd\ne"));
    }

    // A large picture is brought down to 1568 pixels as a JPEG beside the
    // copy, and the printed words are read from it.
    void imageIsResizedAndRead() {
        // Wider than the limit, so it must be scaled, and with an alpha channel, which JPEG can't
        // store.
        QImage picture(3000, 1000, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        {
            // The painter lives in a block of its own, so it has finished with the picture before
            // the picture is saved.
            QPainter painter(&picture);
            QFont font(QStringLiteral("DejaVu Sans"));
            // Scaled down by about 0.52, the letters are still some 73 pixels high, large enough
            // to be read.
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
        // The attachment's path now leads to the scaled picture, no longer to the copy made at
        // import.
        QVERIFY(a.path.endsWith(QStringLiteral("-slide.resized.jpg")));
        QImage resized(a.path);
        // The scale is 0.52266…: times 1000 it gives 522.67, cut to 522, and times 3000 it lands
        // just below 1568 in floating point, cut to 1567.
        QCOMPARE(resized.size(), QSize(1567, 522)); // 1568 / 3000 × 3000, truncated
        // A corner far from the letters, where JPEG compression leaves the flat background exact.
        QCOMPARE(resized.pixelColor(5, 5), QColor(Qt::white)); // transparency is not black
        QVERIFY2(a.text.startsWith(AttachmentProcessor::imageTextPrefix), qPrintable(a.text));
        QVERIFY2(a.text.contains(QStringLiteral("LAUNCH IN MAY")), qPrintable(a.text));
    }

    // The two ends of the image path: a picture that opens but holds no words is ready with an
    // empty text, and one that can't be decoded fails.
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
        // The PNG signature is whole and the rest is not, so the file looks like an image and
        // fails only when it is decoded.
        f.write("\x89PNG\r\n\x1a\n truncated");
        f.close();
        const ChatAttachment bad = processed(broken);
        QCOMPARE(bad.status, Status::Failed);
        QCOMPARE(bad.error.value_or(QString()), QStringLiteral("Couldn't read the image"));
    }

    // The same spoken sentence is used in each row, so the rows differ in the container and codec
    // alone.
    void speechIsTranscribed_data() {
        QTest::addColumn<QString>("format"); // how the spoken WAV is handed over
        QTest::newRow("wav") << "wav";
        QTest::newRow("aac in m4a, through ffmpeg") << "m4a";
        QTest::newRow("video soundtrack") << "mp4";
    }
    void speechIsTranscribed() {
        QFETCH(QString, format);
        // Checked here rather than in initTestCase(), so a computer without the model still runs
        // the tests of documents and images.
        if (!PocketsphinxEngine().supportedLocale(QStringLiteral("en-US")))
            QSKIP("the US-English pocketsphinx model is not installed");
        const QString wav = spoken();
        QString path = wav;
        if (format == QLatin1String("m4a")) {
            path = env.tempDir() + QStringLiteral("/memo.m4a");
            // The sound is encoded as AAC, so this row can't be read as the plain WAV it was made
            // from.
            QVERIFY(ffmpeg({"-i", wav, "-c:a", "aac", path}));
        } else if (format == QLatin1String("mp4")) {
            path = env.tempDir() + QStringLiteral("/clip.mp4");
            // A black picture of six seconds is joined with the speech. -shortest ends the file
            // with the shorter of the two, so a sentence longer than six seconds would lose its
            // end.
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:d=6", "-i", wav, "-shortest", "-c:v",
                            "mpeg4", "-c:a", "aac", path}));
        }
        const ChatAttachment a = processed(path, std::make_shared<PocketsphinxEngine>());
        // An MP4 is a video even though its sound is all that gets transcribed.
        QCOMPARE(a.kind, format == QLatin1String("mp4") ? Kind::Video : Kind::Audio);
        checkHeard(a);
        if (format == QLatin1String("mp4")) {
            QVERIFY(a.path.endsWith(QStringLiteral("-clip.mp4"))); // still the video
            // chopped(4) takes off ".mp4", so the soundtrack of "…-clip.mp4" is looked for beside
            // it as "…-clip.audio.m4a".
            QVERIFY(QFile::exists(a.path.chopped(4) + QStringLiteral(".audio.m4a")));
        }
    }

    void silentVideoAndUnreadableAudioFail() {
        const QString silent = env.tempDir() + QStringLiteral("/silent.mp4");
        // The picture is the single input, so the file has no audio stream at all.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:d=1", "-c:v", "mpeg4", silent}));
        const auto speech = std::make_shared<PocketsphinxEngine>();
        const ChatAttachment video = processed(silent, speech);
        QCOMPARE(video.status, Status::Failed);
        QCOMPARE(video.error.value_or(QString()), AttachmentProcessor::noAudioTrack);
        // A failed extraction must not leave an audio file beside the copy.
        QVERIFY(!QFile::exists(video.path.chopped(4) + QStringLiteral(".audio.m4a")));
        const QString junk = env.tempDir() + QStringLiteral("/memo.mp3");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The same byte 2048 times holds no MP3 frame, since a frame starts with 0xFF. That leaves
        // the name to make it audio, and the failure comes when it is read.
        f.write(QByteArray(2048, '\x07'));
        f.close();
        const ChatAttachment audio = processed(junk, speech);
        QCOMPARE(audio.kind, Kind::Audio);
        QCOMPARE(audio.status, Status::Failed);
        QCOMPARE(audio.error.value_or(QString()),
                 QStringLiteral("Couldn't read the audio file ") + audio.id.left(8) + QStringLiteral("-memo.mp3"));
    }

    // Files that are not what an attachment should be, offered to the Ask
    // draft: each is refused or fails with a plain text, its detail (a
    // tool's words, which name the stored copy's path) in the event log only.
    void badFilesAsAttachments_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inDraft"); // else among the names not taken
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("0 bytes") << "empty.txt" << true << AttachmentProcessor::noTextFound
                                 << QStringList{"chat attachment text failed: empty.txt (0 chars)"};
        // The logged size is 2 × 1024 × 1024 × 1024 = 2147483648 bytes.
        QTest::newRow("2 GB, sparse") << "huge.txt" << true << "huge.txt is too large to attach (over 100 MB)"
                                      << QStringList{"chat attachment not taken: huge.txt (2147483648 bytes, over 100 MB)"};
        QTest::newRow("FIFO") << "pipe.txt" << false << ""
                              << QStringList{"chat attachment not taken: pipe.txt (not a regular file)"};
        // The link itself is followed: what counts is the device it leads to, which would yield
        // bytes without end.
        QTest::newRow("link to /dev/zero") << "zero.txt" << false << ""
                                           << QStringList{"chat attachment not taken: zero.txt (not a regular file)"};
        // Two pieces are looked for in the log: the app's own line and the words of the tool. The
        // attachment itself shows only the plain error.
        QTest::newRow("PDF with a password")
            << "locked.pdf" << true << BackgroundImport::passwordProtected
            << QStringList{"error: couldn't read the attachment locked.pdf: ", "Incorrect password"};
        QTest::newRow("MP4 cut short") << "cut.mp4" << true << AttachmentProcessor::unreadableVideo
                                       << QStringList{"error: couldn't read the attachment cut.mp4: ", "Invalid data"};
    }
    void badFilesAsAttachments() {
        QFETCH(QString, name);
        QFETCH(bool, inDraft);
        QFETCH(QString, error);
        QFETCH(QStringList, logged);
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        const QString path = rig.env().tempDir() + QLatin1Char('/') + name;
        if (name == "empty.txt") {
            // Opening for writing creates the file, and nothing is written, so it stays at 0
            // bytes.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (name == "huge.txt") {
            QFile f(path); // holes only: 2 GB that take no disk
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(qint64(2) * 1024 * 1024 * 1024));
        } else if (name == "pipe.txt") {
            // A plain open for reading would wait for a writer that doesn't exist here, so the
            // file's type has to be found out first.
            QVERIFY(test::makeFifo(path));
        } else if (name == "zero.txt") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (name == "locked.pdf") {
            QProcess qpdf;
            // The arguments after --encrypt are the user password, the owner password and the key
            // length; "--" ends them, and the input and output follow.
            qpdf.start(QStringLiteral("qpdf"), {"--encrypt", "user-secret", "owner-secret", "256", "--",
                                                fixture(QStringLiteral("brief.pdf")), path});
            QVERIFY(qpdf.waitForFinished(60000) && qpdf.exitCode() == 0);
        } else if (name == "cut.mp4") {
            // Its index is at the end: the first part holds no playable stream.
            const QString whole = rig.env().tempDir() + QStringLiteral("/whole.mp4");
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:d=1", "-f", "lavfi", "-i", "sine=d=1",
                            "-shortest", "-c:v", "mpeg4", "-c:a", "aac", whole}));
            QFile wholeFile(whole);
            QVERIFY(wholeFile.open(QIODevice::ReadOnly));
            QFile cutFile(path);
            QVERIFY(cutFile.open(QIODevice::WriteOnly));
            // Both files are closed at the end of this branch, so the 600 bytes are on disk before
            // the draft takes the path.
            cutFile.write(wholeFile.read(600));
        }
        const QStringList notTaken = chat.addAttachments({path});
        // addAttachments() returns the names it did not take. A file that is taken and fails later
        // is not among them, which is why huge.txt gives an empty list.
        QCOMPARE(notTaken, inDraft ? QStringList() : QStringList{name});
        QVERIFY(QTest::qWaitFor([&] { return !chat.draftIsProcessing(); }, 60000));
        if (inDraft) {
            QCOMPARE(chat.chatDraft().size(), size_t(1));
            const ChatAttachment &a = chat.chatDraft()[0];
            QCOMPARE(a.name, name);
            QCOMPARE(a.status, Status::Failed);
            QCOMPARE(a.error.value_or(QString()), error);
        } else {
            QVERIFY(chat.chatDraft().empty());
        }
        // Nothing but what is read is copied into the (synced) data folder.
        const QStringList copies = QDir(AttachmentProcessor::directory(rig.env().root())).entryList(QDir::Files);
        // The condition covers the whole "or": 0 copies for huge.txt and for the two refused
        // files, 1 for the three that were copied and then failed.
        QCOMPARE(copies.size(), name == "huge.txt" || !inDraft ? 0 : 1);
        const QString log = rig.log();
        // The pieces are searched for one by one, since the tool's message may have other words,
        // such as a path, around them.
        for (const QString &line : logged)
            QVERIFY2(log.contains(line), qPrintable(log));
    }

    // Only the start of a long text is kept: the prompt's share, whole
    // characters, however the file's bytes are cut when read.
    void longTextIsKeptInPart_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kept");
        // The limit is taken from the processor itself, so the expected texts follow it when it
        // changes.
        const qsizetype n = AttachmentProcessor::keptCharacters;
        QByteArray words;
        // The running number makes each word different, so a text kept from the wrong place would
        // show.
        for (int i = 0; words.size() < 20 * 1000 * 1000; ++i)
            words += "word" + QByteArray::number(i) + ' ';
        // The words are ASCII, one byte a character, so the first 4 × n bytes hold more than the n
        // characters expected and the other megabytes needn't be decoded.
        QTest::newRow("20 MB of words") << words << Text::prefix(QString::fromUtf8(words.left(4 * n)), n);
        // One byte ahead, so the read's cut falls inside a two-byte character.
        QByteArray accents = "x";
        // With "x" at byte 0, each é starts at an odd offset, so a cut after an even number of
        // bytes splits one in two.
        for (int i = 0; i < 600000; ++i)
            accents += "\xc3\xa9";
        // One "x" and n - 1 accented letters make exactly n characters, with no replacement
        // character at the cut.
        QTest::newRow("cut inside a character") << accents << QStringLiteral("x") + QString(n - 1, QChar(0xE9));
        // One character of a million code points.
        QByteArray marks = "e";
        // Combining accents join the letter before them, so 600,000 of them still count as a
        // single character and a limit on characters would cut nothing. The limit on code units
        // has to do it: one "e" and keptCodeUnits - 1 accents.
        for (int i = 0; i < 600000; ++i)
            marks += "\xcc\x81";
        QTest::newRow("one endless character")
            << marks << QStringLiteral("e") + QString(AttachmentProcessor::keptCodeUnits - 1, QChar(0x301));
    }
    void longTextIsKeptInPart() {
        QFETCH(QByteArray, content);
        QFETCH(QString, kept);
        const QString path = env.tempDir() + QStringLiteral("/long.txt");
        QFile f(path);
        // The rows share one path, so the file is emptied first; otherwise a shorter content would
        // keep the tail of the 20 MB one.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        const ChatAttachment a = processed(path);
        QCOMPARE(a.status, Status::Ready);
        // The lengths are compared first because they make a readable failure; the texts
        // themselves are compared without being printed.
        QCOMPARE(a.text.size(), kept.size());
        QVERIFY(a.text == kept);
    }

    // Through the Ask draft: a document is taken and read like a text file.
    void draftTakesDocuments() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        // Both files go in with one call, and the empty list says that both were taken.
        QCOMPARE(chat.addAttachments({fixture(QStringLiteral("brief.pdf")), fixture(QStringLiteral("memo.rtf"))}),
                 QStringList());
        QVERIFY(QTest::qWaitFor([&] { return !chat.draftIsProcessing(); }, 30000));
        QCOMPARE(chat.chatDraft().size(), size_t(2));
        for (const ChatAttachment &a : chat.chatDraft())
            QCOMPARE(a.status, Status::Ready);
        // The draft keeps the order the files were given in, so the first is the PDF.
        QVERIFY(chat.chatDraft()[0].text.contains(QStringLiteral("Dana Reyes")));
    }
};

// The tests draw text with QPainter, which needs a QGuiApplication, so this class doesn't use the
// GUI-less main of its neighbours.
DODUVADIV_TEST_MAIN(TestAttachmentProcessor)
#include "tst_attachmentprocessor.moc"
