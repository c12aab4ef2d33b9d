#include "screens/teamsettings/TeamChanges.h"

#include "model/AppModel.h"

#include <QLineEdit>
#include <QPointer>

namespace doduvadiv::app {

namespace {
// The operation is made by the caller: a lambda made inside a coroutine
// body (GCC 12) shares its captured texts with the frame.
QCoro::Task<void> changeThenClear(QPointer<AppModel> model, QPointer<QLineEdit> field, TeamState::Change operation) {
    if (!model)
        co_return;
    auto changing = model->teams()->teamChange(std::move(operation));
    co_await std::move(changing);
    if (model && field && !model->teams()->teamProblem())
        field->clear();
}
} // namespace

void runTeamChange(AppModel &model, TeamState::Change operation) {
    QCoro::connect(model.teams()->teamChange(std::move(operation)), model.teams(), [] {});
}

void runTeamChangeClearing(AppModel &model, QLineEdit *field, TeamState::Change operation) {
    QCoro::connect(changeThenClear(&model, field, std::move(operation)), model.teams(), [] {});
}

} // namespace doduvadiv::app
