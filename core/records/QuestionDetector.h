#pragma once

#include "records/SuggestedAnswer.h"

#include <QSet>
#include <QString>
#include <optional>

namespace doduvadiv {

// Cheap text rules applied to each new transcript line around the model's
// question check. Every rule works on the user's first name and tolerates one
// misheard letter in names of 5 or more characters.
namespace QuestionDetector {

// Words that may surround the user's name when the floor is simply handed over.
const QSet<QString> &handOverWords();

// The lower-cased first piece of the name split at spaces; empty when none.
QString firstName(const QString &userName);

// Whether a word of `text` is `name` or differs from it in one letter (not the first).
bool mentions(const QString &name, const QString &text);
bool mightBeQuestion(const QString &line, const QString &userName);
bool namesUser(const QString &line, const QString &userName);
// True when the line only hands the floor to the user for an update.
bool callsUserForUpdate(const QString &line, const QString &userName);

// To whom a detected question was put, from what the detection model reported
// and the newest line; absent when it is not treated as put to anyone.
std::optional<SuggestedAnswer::Addressee> addressee(const std::optional<QString> &askedTo,
                                                    const std::optional<QString> &askedName,
                                                    const std::optional<bool> &directedAtUser, const QString &latest,
                                                    const QString &userName, bool userActive);

} // namespace QuestionDetector
} // namespace doduvadiv
