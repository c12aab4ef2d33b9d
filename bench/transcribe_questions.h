/*
 * Measures how often spoken questions pass as questions, and how often statements wrongly do. run
 * reads the options and calls benchSpokenQuestions, which has makeClips fill a clip cache and then
 * gives each voice and speed its own recogniser and thread in hearStream. A sentence's index in
 * kSentences ties the steps together: hearStream returns its results in that order and the
 * counting reads them back by it. Recognition happens once; reaches then judges the stored text
 * and pitch again at each threshold, so the sweep needs no second hearing. Clips must exist before
 * hearing starts, and the threads must be joined before anything is counted.
 */
#pragma once

// Spoken questions reaching the hint engine as questions: a spoken set of
// questions in six forms and statements that look like them, made with
// Festival in the voices and speeds of bench/transcribe, heard by the
// product's recogniser (its words, their question shape and the pitch of
// their end), then put to the hint engine's cheap gate
// (QuestionDetector::mightBeQuestion), the step before the model's check.
// Prints each form's share, the share of statements let through, a sweep
// of the rising-end threshold (how PitchEstimator::risingEndSemitones was
// chosen) and a met / NOT met verdict.
//
// Festival's HTS voice says a sentence ending in "?" exactly as the same
// sentence ending in "."; the diphone voice only keeps its end from falling.
// A declarative spoken as a question is therefore given its rise with sox:
// the last kRiseSeconds of speech bend up by kRiseCents, the size of an
// English question rise.

#include "PocketsphinxEngine.h"
#include "audio/PitchEstimator.h"
#include "audio/QuestionShape.h"
#include "records/QuestionDetector.h"
#include "festival.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace doduvadiv::bench::questions {

// Declarative is the one form that changes how a clip is made: makeClips bends its end upwards and
// clipPath adds the rise to its key. Whether a form should count as a question is kept in kForms,
// not here.
enum class Form { Wh, AuxPronoun, AuxNoun, NoQuestionWord, Tag, Declarative, Statement, Conditional, Exclamation,
                  Reported, NearMiss };

// `question` is the expected verdict: it decides whether a clip that gets through counts towards
// the 90 % goal or against the 2 % one.
struct FormInfo {
    Form form;
    const char *name;
    bool question;
};
// The per-form table, the totals and the sweep all walk this list, so a form without a row here
// would be left out of every share. The order is the printed order.
inline constexpr FormInfo kForms[] = {
    {Form::Wh, "wh-question", true},
    {Form::AuxPronoun, "auxiliary + pronoun", true},
    {Form::AuxNoun, "auxiliary + noun subject", true},
    {Form::NoQuestionWord, "opening without question word", true},
    {Form::Tag, "tag question", true},
    {Form::Declarative, "declarative said as question", true},
    {Form::Statement, "plain statement", false},
    {Form::Conditional, "inverted conditional", false},
    {Form::Exclamation, "exclamation", false},
    {Form::Reported, "reported question", false},
    {Form::NearMiss, "near-miss statement", false},
};

// The text is spoken as it stands and is part of the clip's cache key, so rewording a sentence
// gives it a new clip.
struct Sentence {
    Form form;
    const char *text;
};

// With the two voices and two speeds, the 63 questions make 252 clips and the 40 statements 160.
// Adding or removing sentences shifts how much one miss weighs in the final shares.
inline constexpr Sentence kSentences[] = {
    {Form::Wh, "What is the rollback plan for the billing service?"},
    {Form::Wh, "When is the next release going out?"},
    {Form::Wh, "Where do we keep the meeting notes?"},
    {Form::Wh, "Who owns the deployment pipeline now?"},
    {Form::Wh, "Why did the numbers drop last week?"},
    {Form::Wh, "How long will the migration take?"},
    {Form::Wh, "Which team is handling the outage?"},
    {Form::Wh, "How many customers signed up in March?"},
    {Form::Wh, "What time does the review start?"},
    {Form::Wh, "Why is the staging server down again?"},
    {Form::AuxPronoun, "Can you send me the report today?"},
    {Form::AuxPronoun, "Do we have a date for the launch?"},
    {Form::AuxPronoun, "Are you joining the call on Friday?"},
    {Form::AuxPronoun, "Did you talk to the vendor yesterday?"},
    {Form::AuxPronoun, "Is it ready for the demo?"},
    {Form::AuxPronoun, "Should we move the meeting to Monday?"},
    {Form::AuxPronoun, "Could you walk us through the budget?"},
    {Form::AuxPronoun, "Have you seen the latest numbers?"},
    {Form::AuxPronoun, "Will they finish the audit this month?"},
    {Form::AuxPronoun, "Does it work on the old phones?"},
    {Form::AuxNoun, "Did legal approve the contract?"},
    {Form::AuxNoun, "Does finance know about the renewal?"},
    {Form::AuxNoun, "Is marketing on board with the plan?"},
    {Form::AuxNoun, "Are the servers back up?"},
    {Form::AuxNoun, "Was the invoice paid last month?"},
    {Form::AuxNoun, "Can the team ship it by Friday?"},
    {Form::AuxNoun, "Will the customers see the new page?"},
    {Form::AuxNoun, "Have the numbers changed since Monday?"},
    {Form::AuxNoun, "Do our partners have access yet?"},
    {Form::AuxNoun, "Has Sarah signed the agreement?"},
    {Form::AuxNoun, "Should the design team review it first?"},
    {Form::AuxNoun, "Could the new hire start next week?"},
    {Form::NoQuestionWord, "Any update on the security review?"},
    {Form::NoQuestionWord, "Any news on the hiring plan?"},
    {Form::NoQuestionWord, "How about moving the launch to June?"},
    {Form::NoQuestionWord, "What about the budget for next year?"},
    {Form::NoQuestionWord, "Is it okay if I share the slides later?"},
    {Form::NoQuestionWord, "Mind if I join the call late?"},
    {Form::NoQuestionWord, "Any update on the office move?"},
    {Form::NoQuestionWord, "How about we skip the standup tomorrow?"},
    {Form::Tag, "We ship on Friday, right?"},
    {Form::Tag, "The budget was approved, correct?"},
    {Form::Tag, "You sent the invoice, yeah?"},
    {Form::Tag, "The deadline is next week, isn't it?"},
    {Form::Tag, "We need a sign off from legal, don't we?"},
    {Form::Tag, "The demo went well, right?"},
    {Form::Tag, "That is the final price, correct?"},
    {Form::Tag, "The servers are in Frankfurt, right?"},
    {Form::Tag, "We agreed on the new logo, yeah?"},
    {Form::Tag, "The report is due tomorrow, isn't it?"},
    {Form::Tag, "You are coming tomorrow, no?"},
    {Form::Declarative, "The build is green again?"},
    {Form::Declarative, "You already sent the contract?"},
    {Form::Declarative, "We are moving the launch?"},
    {Form::Declarative, "The client signed off on it?"},
    {Form::Declarative, "So the meeting is cancelled?"},
    {Form::Declarative, "You want me to take the lead?"},
    {Form::Declarative, "The numbers are final?"},
    {Form::Declarative, "We are keeping the old design?"},
    {Form::Declarative, "The server went down again?"},
    {Form::Declarative, "They approved the budget?"},
    {Form::Declarative, "You finished the migration already?"},
    {Form::Declarative, "The demo is tomorrow morning?"},
    {Form::Statement, "We moved the services to the new cluster last week."},
    {Form::Statement, "The report is ready for the board."},
    {Form::Statement, "I will send the slides after the meeting."},
    {Form::Statement, "The team finished the audit on Monday."},
    {Form::Statement, "Our numbers look better than last quarter."},
    {Form::Statement, "The customer asked for a discount."},
    {Form::Statement, "We need more time for the migration."},
    {Form::Statement, "The new office opens in September."},
    {Form::Statement, "I think the plan is fine."},
    {Form::Statement, "Marketing is happy with the launch."},
    {Form::Statement, "The invoice was paid last month."},
    {Form::Statement, "Legal approved the contract yesterday."},
    {Form::Statement, "Finance knows about the renewal."},
    {Form::Statement, "We can talk about it next time."},
    {Form::Conditional, "Should you need anything, let me know."},
    {Form::Conditional, "Had we known earlier, we would have acted."},
    {Form::Conditional, "Were it not for the delay, we would be done."},
    {Form::Conditional, "Should it fail, we'll roll back."},
    {Form::Conditional, "Had he married her, things would be different."},
    {Form::Conditional, "Were we to lose them, we would be fine."},
    {Form::Conditional, "Should you have questions, please reach out."},
    {Form::Conditional, "Had they called, I would have answered."},
    {Form::Exclamation, "What a day!"},
    {Form::Exclamation, "What a great demo that was!"},
    {Form::Exclamation, "How nice of you!"},
    {Form::Exclamation, "What a mess!"},
    {Form::Exclamation, "How fast that was!"},
    {Form::Exclamation, "What a lovely surprise!"},
    {Form::Reported, "I asked what the plan was."},
    {Form::Reported, "She wanted to know if we were ready."},
    {Form::Reported, "He asked when the release would go out."},
    {Form::Reported, "They wondered why the numbers dropped."},
    {Form::Reported, "I asked whether legal had approved it."},
    {Form::Reported, "Nobody knew who owns the pipeline."},
    {Form::NearMiss, "Do the math first."},
    {Form::NearMiss, "Have a look at the numbers."},
    {Form::NearMiss, "That's right."},
    {Form::NearMiss, "The answer is no."},
    {Form::NearMiss, "Which is why we changed the order."},
    {Form::NearMiss, "When we shipped it, it broke."},
};

// The rise given to a declarative said as a question.
inline constexpr int kRiseCents = 500;
inline constexpr double kRiseSeconds = 0.45;
// The engine's profile name in the gate (no sentence names it).
inline const char *const kUserName = "Robin Hale";

// `name` is only printed; `festival` selects the voice and is part of the clip's cache key.
struct Voice {
    const char *name;
    const char *festival;
};
inline constexpr Voice kVoices[] = {{"HTS (slt)", "voice_cmu_us_slt_arctic_hts"}, {"diphone (kal)", "voice_kal_diphone"}};
// Every voice is paired with every stretch, so one more value here adds a recogniser, a thread and
// a full pass over the sentences for each voice.
inline constexpr double kStretches[] = {1.0, 1.25};

inline const FormInfo &infoOf(Form f) {
    for (const FormInfo &i : kForms)
        if (i.form == f)
            return i;
    // Reached only by a form with no row in kForms; it would then be taken for a wh-question and
    // counted among the questions.
    return kForms[0];
}

// 16 kHz mono samples of a sound file, through sox.
inline std::vector<qint16> samplesOf(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("sox"), {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                                    QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                                    QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                                    QStringLiteral("signed-integer"), QStringLiteral("-")});
    // A sox that does not start, takes over a minute or exits with an error gives an empty vector,
    // which callers see as a clip without samples.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QByteArray raw = p.readAllStandardOutput();
    // Two bytes make one sample; an odd last byte would be dropped, so 5 bytes give 2 samples.
    std::vector<qint16> out(size_t(raw.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return out;
}

// Where speech ends, in seconds.
inline double speechEndSeconds(const std::vector<qint16> &s) {
    // The divisor must stay the rate samplesOf asks sox for: a speech end at sample 33,600 is 2.1
    // s.
    return double(speechEnd(s)) / 16000.0;
}

// makeClips writes to this path and hearStream reads from it, so both find a clip only through the
// same key. A declarative's key ends in its rise, as in "q|voice_kal_diphone|1.25|The numbers are
// final?|500"; the other forms end in a bare "|". Changing kRiseCents therefore makes the
// declaratives anew and leaves the rest cached.
inline QString clipPath(const Voice &v, double stretch, const Sentence &s) {
    return cachedClip(QByteArray("q|") + v.festival + '|' + QByteArray::number(stretch) + '|' + s.text + '|' +
                      (s.form == Form::Declarative ? QByteArray::number(kRiseCents) : QByteArray()));
}

// False when even one clip could not be made. The clips that did succeed stay in the cache, so the
// next run tries only those still absent.
inline bool makeClips() {
    // Atomic because the pool's threads count into it together, while `made` below is touched by
    // the calling thread alone.
    std::atomic<int> failed{0};
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    int made = 0;
    for (const Voice &v : kVoices)
        for (double stretch : kStretches)
            for (const Sentence &s : kSentences) {
                const QString path = clipPath(v, stretch, s);
                if (QFileInfo::exists(path))
                    continue;
                ++made;
                // `path` is local to the loop body and so is copied. `v` and `s` may be references
                // because they name elements of the constant arrays, and `failed` lives until the
                // pool is done.
                pool.start([path, &v, stretch, &s, &failed] {
                    // The work is done on a file of its own and `path` is filled only by publish,
                    // so the exists check above does not meet a half-made clip.
                    const QString spoken = uniquePart(path);
                    bool ok = say(spoken, v.festival, stretch, QString::fromUtf8(s.text));
                    if (ok && s.form == Form::Declarative) {
                        // The rise is placed by the end of speech, not of the file; otherwise
                        // silence after the last word would take up part of the bend.
                        const double end = speechEndSeconds(samplesOf(spoken));
                        // Speech shorter than kRiseSeconds is bent from its very start, as a
                        // negative position would mean nothing to sox.
                        const double from = std::max(0.0, end - kRiseSeconds);
                        // sox picks the output format from the file's extension, hence the ".wav".
                        const QString bent = uniquePart(path) + QStringLiteral(".wav");
                        QProcess bend;
                        // Speech ending at 2.1 s gives the argument "1.650,500,+0.45": start at
                        // 1.65 s, climb 500 cents, and take 0.45 s over it, the plus sign counting
                        // from the start of the bend.
                        bend.start(QStringLiteral("sox"),
                                   {spoken, bent, QStringLiteral("bend"),
                                    QStringLiteral("%1,%2,+%3").arg(from, 0, 'f', 3).arg(kRiseCents).arg(kRiseSeconds)});
                        // The order of the tests matters: the bent file is published only after
                        // sox has finished and reported success.
                        ok = bend.waitForFinished(60000) && bend.exitCode() == 0 && publish(bent, path);
                        QFile::remove(bent);
                    } else if (ok) {
                        ok = publish(spoken, path);
                    }
                    // Runs after success and failure alike, so no working file is left in the
                    // cache.
                    QFile::remove(spoken);
                    if (!ok)
                        ++failed;
                });
            }
    if (made > 0) {
        std::printf("transcribe: making %d spoken questions and statements with Festival (kept in %s)\n", made,
                    qPrintable(speechCache()));
        // Flushed before the wait below, so that the reason for the delay is seen even when the
        // output goes to a pipe.
        std::fflush(stdout);
    }
    // Must come before `failed` is read: until then jobs may still be counting into it.
    pool.waitForDone();
    return failed == 0;
}

// A sentence for which nothing was recognised keeps the defaults, empty text and no rise, and is
// still counted in the shares.
struct Heard {
    QString text;                 // every final over the clip, joined
    std::optional<double> rise;   // the end rise of its last final
};

// One voice at one speed as one recording (a pause after each sentence),
// fed to the recogniser in capture-sized buffers.
inline std::vector<Heard> hearStream(SpeechRecognizer &recognizer, const Voice &v, double stretch) {
    constexpr int rate = 16000;
    // Half a second of silence (8,000 samples) comes before the first sentence, so the first span
    // starts at 0.5 s.
    std::vector<qint16> all(rate / 2, 0);
    // Start and end of each clip in seconds from the start of the recording, one for each sentence
    // in the order of kSentences. A clip that could not be read still gets a span, of no length,
    // which keeps the indices aligned.
    std::vector<std::pair<double, double>> spans;
    for (const Sentence &s : kSentences) {
        const std::vector<qint16> clip = samplesOf(clipPath(v, stretch, s));
        const double from = double(all.size()) / rate;
        all.insert(all.end(), clip.begin(), clip.end());
        spans.emplace_back(from, double(all.size()) / rate);
        // A pause of 1.5 s (24,000 samples). It must stay longer than the two half-second margins
        // used for matching below: a clip ending at 2.5 s is followed by one at 4.0 s, and their
        // widened spans end at 3.0 s and begin at 3.5 s, so they do not meet.
        all.insert(all.end(), size_t(rate * 3 / 2), 0);
    }
    std::vector<SpeechResult> finals;
    const auto onResult = [&finals](const SpeechResult &r) {
        if (r.isFinal)
            finals.push_back(r);
    };
    // 4,096 samples are 256 ms of sound.
    constexpr size_t chunk = 4096;
    for (size_t at = 0; at < all.size(); at += chunk) {
        // The last buffer holds only what is left.
        const size_t n = std::min(chunk, all.size() - at);
        AudioBuffer b;
        b.format = recognizer.audioFormat();
        // The size is in bytes, two for each sample, and QByteArray copies them, so the buffer
        // does not depend on `all`.
        b.data = QByteArray(reinterpret_cast<const char *>(all.data() + at), qsizetype(n * sizeof(qint16)));
        recognizer.process(b, onResult);
    }
    // Takes the same callback, so finals delivered only at the end of the input are collected too;
    // the matching below must wait for it.
    recognizer.finish(onResult);
    std::vector<Heard> heard(spans.size());
    for (const SpeechResult &r : finals) {
        size_t best = spans.size();
        double bestOverlap = 0;
        for (size_t i = 0; i < spans.size(); ++i) {
            // Each span is widened by half a second on both sides, as a final's times need not
            // match the clip's exactly. For a final from 2.4 to 3.2 s, a clip at 0.5 to 2.5 s
            // overlaps by 3.0 - 2.4 = 0.6 s, while one starting at 4.0 s gives 3.2 - 3.5 = -0.3 s
            // and cannot win.
            const double overlap = std::min(r.end, spans[i].second + 0.5) - std::max(r.start, spans[i].first - 0.5);
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = i;
            }
        }
        // A final that overlaps no widened span, such as one heard within a pause, belongs to no
        // sentence and is dropped.
        if (best == spans.size())
            continue;
        // One sentence may come back as several finals: their texts are joined in the order they
        // arrived, while the rise is overwritten, because only the end of the sentence tells a
        // question.
        heard[best].text += r.text + QLatin1Char(' ');
        heard[best].rise = r.endRise;
    }
    return heard;
}

// Whether a heard clip reaches the engine as a question, with the pitch cue
// at `threshold` semitones (infinite: words alone).
inline bool reaches(const Heard &h, double threshold) {
    QString text = h.text.trimmed();
    // The recogniser's own "?" came from the words' shape or its threshold:
    // taken off and decided again at this one.
    text.remove(QLatin1Char('?'));
    // Trimmed a second time because taking off the mark can bare a space: "is it ready ?" becomes
    // "is it ready ".
    const QString words = text.trimmed();
    bool question = QuestionShape::isQuestion(words);
    // Pitch can only add a question, never take one away from the words. With a rise of 3.1
    // semitones, words without a question's shape get their mark at a threshold of 2.5 but not at
    // 4.0; a clip with no measured rise stays with its words.
    if (!question && h.rise && *h.rise >= threshold)
        question = true;
    // The mark is only part of the gate's input. Its answer is what counts, so the text goes to it
    // without a mark as well.
    return QuestionDetector::mightBeQuestion(question ? words + QLatin1Char('?') : words,
                                             QString::fromLatin1(kUserName));
}

// Each way of skipping prints its reason and returns normally, so the caller is not told that
// nothing was measured.
inline void benchSpokenQuestions(bool verbose, const QStringList &options) {
    if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        std::printf("transcribe: spoken questions skipped (no Festival or sox; scripts/install-deps installs them)\n");
        return;
    }
    if (!makeClips()) {
        std::printf("transcribe: spoken questions skipped (Festival or sox failed)\n");
        return;
    }
    // Declared before `runs`, so it is destroyed after the recognisers made from it.
    PocketsphinxEngine engine;
    // Set before makeRecognizer is called below, so that the options are in place when the
    // recognisers are made.
    engine.setDecoderOptions(options);
    if (!options.isEmpty())
        std::printf("transcribe: spoken questions with %s\n", qPrintable(options.join(QLatin1Char(' '))));
    // Each run has a recogniser and a result list of its own, so the threads share neither.
    struct Run {
        const Voice *voice;
        double stretch;
        std::unique_ptr<SpeechRecognizer> recognizer;
        std::vector<Heard> heard;
    };
    std::vector<Run> runs;
    for (const Voice &v : kVoices)
        for (double stretch : kStretches)
            runs.push_back({&v, stretch, engine.makeRecognizer(QStringLiteral("en-US")), {}});
    std::vector<std::thread> threads;
    // All runs are in the vector before the first thread starts: the threads hold references to
    // its elements, and a later push_back could move them.
    for (Run &r : runs)
        threads.emplace_back([&r] { r.heard = hearStream(*r.recognizer, *r.voice, r.stretch); });
    // The results may be read only after every thread has ended.
    for (std::thread &t : threads)
        t.join();

    const double threshold = PitchEstimator::risingEndSemitones;
    // Stands for an infinite threshold: no rise in semitones comes near it, which leaves the words
    // to decide alone.
    constexpr double wordsOnly = 1e9;
    int questions = 0, statements = 0;
    for (const Sentence &s : kSentences)
        (infoOf(s.form).question ? questions : statements) += 1;
    std::printf("transcribe: spoken questions: %d questions and %d statements × %d voices × %d speeds; "
                "declaratives said as questions rise %d cents over their last %.2f s\n",
                questions, statements, int(std::size(kVoices)), int(std::size(kStretches)), kRiseCents,
                kRiseSeconds);
    // Percentage of a form's clips that get through at threshold `at`, over all runs. `got` and
    // `of` are added to, not set, so that a caller can sum several forms in one pair of counters.
    // A form of 12 sentences has 48 clips over the four runs; 45 let through give 93.75 %.
    auto share = [&](Form form, double at, int *got = nullptr, int *of = nullptr) {
        int n = 0, hit = 0;
        for (const Run &r : runs)
            for (size_t i = 0; i < std::size(kSentences); ++i)
                if (kSentences[i].form == form) {
                    ++n;
                    hit += reaches(r.heard[i], at);
                }
        if (got)
            *got += hit;
        if (of)
            *of += n;
        // A form without sentences gives 0 % rather than a division by zero.
        return 100.0 * hit / std::max(1, n);
    };
    int qGot = 0, qOf = 0, sGot = 0, sOf = 0;
    for (const FormInfo &f : kForms) {
        // Fresh for each form because share adds to them. Only the call at the product's threshold
        // fills them, so the words-alone pass does not enter the totals.
        int got = 0, of = 0;
        const double words = share(f.form, wordsOnly);
        const double both = share(f.form, threshold, &got, &of);
        (f.question ? qGot : sGot) += got;
        (f.question ? qOf : sOf) += of;
        std::printf("transcribe:   %-32s %s %5.1f %% (%d/%d) with the pitch cue, %5.1f %% by the words alone\n", f.name,
                    f.question ? "reach as questions" : "taken as questions", both, got, of, words);
    }
    std::printf("transcribe:   rising-end threshold sweep (questions reached / statements taken):");
    for (double t : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0}) {
        // The counters start again at each threshold and pool the forms into questions and
        // statements; the percentage share returns is not needed here.
        int qg = 0, qo = 0, sg = 0, so = 0;
        for (const FormInfo &f : kForms)
            share(f.form, t, f.question ? &qg : &sg, f.question ? &qo : &so);
        std::printf(" %.1f st: %.1f %% / %.1f %%;", t, 100.0 * qg / std::max(1, qo), 100.0 * sg / std::max(1, so));
    }
    std::printf("\n");
    if (verbose)
        for (const Run &r : runs)
            for (size_t i = 0; i < std::size(kSentences); ++i) {
                const bool question = infoOf(kSentences[i].form).question;
                const Heard &h = r.heard[i];
                // The cross marks a clip judged against its form: a question held back or a
                // statement let through.
                std::printf("transcribe:   %s %s×%.2f \"%s\" heard \"%s\" rise %s\n",
                                reaches(h, threshold) == question ? "  " : "✗", r.voice->name, r.stretch,
                                kSentences[i].text, qPrintable(h.text.trimmed()),
                                h.rise ? qPrintable(QString::number(*h.rise, 'f', 1)) : "none");
            }
    // Shares of all clips pooled, not an average of the forms' percentages, so a form with more
    // sentences weighs more. Of 252 question clips at least 227 must get through to meet the goal
    // (226 are 89.7 %), and of 160 statement clips at most 3 may (1.9 %).
    const double qShare = 100.0 * qGot / std::max(1, qOf), sShare = 100.0 * sGot / std::max(1, sOf);
    std::printf("transcribe: spoken questions reaching the engine as questions %.1f %% (%d/%d), goal >= 90 %% (%s); "
                "statements taken as questions %.1f %% (%d/%d), goal <= 2 %% (%s); rising end at %.1f semitones\n",
                qShare, qGot, qOf, qShare >= 90 ? "met" : "NOT met", sShare, sGot, sOf,
                sShare <= 2 ? "met" : "NOT met", threshold);
    std::fflush(stdout);
}

// From bench/transcribe's command line: runs unless only another part was
// asked for; true when only this part was (--questions-only, which takes
// one --search= setting in place of the product's). --misses lists what was
// heard of every sentence and the rise of its end.
inline bool run(const QStringList &arguments) {
    // Takes precedence over the options that name another part: when both are given, the spoken
    // questions still run.
    const bool only = arguments.contains(QStringLiteral("--questions-only"));
    if (!only && (arguments.contains(QStringLiteral("--read-only")) ||
                  arguments.contains(QStringLiteral("--rebuild-only")) ||
                  arguments.contains(QStringLiteral("--end-of-speech")) ||
                  arguments.contains(QStringLiteral("--partials"))))
        return false;
    // With --questions-only, a --search= setting in place of the product's.
    QStringList options;
    // The 9 characters of "--search=" are cut off and the rest is split at spaces, so "--search=-a
    // 1 -b 2" gives four options. When the option is given more than once, the last one counts.
    for (const QString &arg : arguments)
        if (only && arg.startsWith(QStringLiteral("--search=")))
            options = arg.mid(9).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    benchSpokenQuestions(arguments.contains(QStringLiteral("--misses")), options);
    return only;
}

} // namespace doduvadiv::bench::questions
