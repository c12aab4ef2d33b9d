/*
 * Declares the functions that turn the inputs of a model task into the text of its prompt. They
 * are all static, so a caller makes no object and no call has to come before another. Everything a
 * prompt draws on from the caller comes in through the arguments, which makes each signature the
 * full list of what a caller must have at hand.
 */
#pragma once

#include "records/ContextPack.h"
#include "records/SuggestedAnswer.h"
#include "records/UserProfile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace doduvadiv {

// The complete prompt of each model task, built from plain values. Pure:
// no state, no side effects (contextPack reads the clock once).
class Prompts {
public:
    static QString spot(const QString &recent, const QString &newText, const ContextPack &pack, const UserProfile &profile,
                        const QStringList &alreadyHinted);
    static QString detectQuestion(const QString &recent, const QString &latest, const UserProfile &profile);
    static QString lookup(const QString &term, const QString &context, const UserProfile &profile);
    static QString answer(const QString &question, const QString &recent, const QString &background, const ContextPack &pack,
                          const UserProfile &profile, bool withTools, const QString &prepared, const QStringList &alreadyShown);
    static QString contextPack(const std::optional<QString> &meetingHint, const UserProfile &profile);
    static QString coaching(const QString &title, const QString &transcript, const UserProfile &profile,
                            const std::vector<SuggestedAnswer> &suggested, const QString &background);
    // Returns a reference, unlike its neighbours, which hand out a string by value, so the string
    // behind it must outlive the call and cannot be a local of the function.
    static const QString &deadlineField();
    static QString deadlineRules(const QDateTime &meetingDate);
    static QString document(const QString &request, const QString &kind, const QString &context, const UserProfile &profile);
    // `email` is optional so that a missing address stays distinct from an empty string; pass
    // std::nullopt when there is none.
    static QString myWork(const QString &meeting, const QStringList &attendees, const UserProfile &profile,
                          const std::optional<QString> &email);
    static QString fixTranscription(const QString &selection, const QString &sentence, const QString &meetingTitle,
                                    const QStringList &terms);
    static QString translate(const QString &text, const QString &language);
    static QString upcomingEvents(const QDateTime &from, const QDateTime &to);

    // The meeting date as the deadline rules state it: "Wednesday 2026-03-04".
    static QString deadlineDate(const QDateTime &date);
};

} // namespace doduvadiv
