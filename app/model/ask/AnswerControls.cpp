/*
 * Removes an answer by its id through the app model's live part.
 */
#include "model/ask/AnswerControls.h"

#include "model/AppModel.h"

namespace doduvadiv {

AnswerControls::AnswerControls(AppModel *model) : QObject(model), m_model(model) {}

void AnswerControls::dismissAnswer(const QString &id) { m_model->live()->removeAnswer(id); }

} // namespace doduvadiv
