#pragma once

#include <QString>

namespace doduvadiv {

// Questions in text that carries no punctuation (what an on-device
// recogniser writes): a sentence that opens with an interrogative word or an
// auxiliary verb before its subject ("what is…", "can you…", "is there…")
// has the shape of a question; exclamations and clauses that open the same
// way ("what a day", "how nice", "when we shipped it, it broke") do not.
// Leading fillers ("so", "okay", "and") are skipped.
namespace QuestionShape {

bool isQuestion(const QString &text);

// The text with a "?" at its end when it has the shape of a question and
// does not end in one already; otherwise the text unchanged.
QString punctuated(const QString &text);

} // namespace QuestionShape
} // namespace doduvadiv
