#include "screens/setup/SetupWindowController.h"

#include "model/AppModel.h"

#include "widgets/Fonts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

SetupWindowController::~SetupWindowController() { delete m_window.data(); }

void SetupWindowController::build() {
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("setupWindow"));
    m_window->setWindowTitle(QStringLiteral("Set up Doduvadiv"));
    m_window->resize(520, 300);
    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(24, 20, 24, 20);
    auto *title = new QLabel(QStringLiteral("Choose the AI that writes your hints"), m_window);
    title->setFont(Fonts::system(17, QFont::Bold));
    column->addWidget(title);
    auto *form = new QFormLayout;
    m_provider = new QComboBox(m_window);
    for (const AIProvider &provider : AIProvider::allCases())
        m_provider->addItem(provider.displayName(), provider.rawValue());
    form->addRow(QStringLiteral("AI provider"), m_provider);
    m_key = new QLineEdit(m_window);
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setPlaceholderText(QStringLiteral("API key"));
    form->addRow(QStringLiteral("Key"), m_key);
    column->addLayout(form);
    m_result = new QLabel(m_window);
    m_result->setWordWrap(true);
    column->addWidget(m_result);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_check = new QPushButton(QStringLiteral("Check"), m_window);
    m_done = new QPushButton(QStringLiteral("Done"), m_window);
    m_done->setDefault(true);
    buttons->addWidget(m_check);
    buttons->addWidget(m_done);
    column->addLayout(buttons);

    if (m_model && m_model->providers()->provider()) {
        const int index = m_provider->findData(m_model->providers()->provider()->rawValue());
        if (index >= 0)
            m_provider->setCurrentIndex(index);
    }
    QObject::connect(m_provider, &QComboBox::currentIndexChanged, m_window, [this] { providerPicked(); });
    QObject::connect(m_check, &QPushButton::clicked, m_window, [this] { check(); });
    QObject::connect(m_done, &QPushButton::clicked, m_window, [this] {
        if (m_model)
            m_model->finishSetup();
        m_window->hide();
    });
    providerPicked();
}

void SetupWindowController::providerPicked() {
    const auto provider = AIProvider::fromRawValue(m_provider->currentData().toString());
    // Command-line tools need no key; their check runs the tool.
    m_key->setEnabled(provider && provider->usesAPI());
    m_result->clear();
}

void SetupWindowController::check() {
    if (!m_model)
        return;
    const auto provider = AIProvider::fromRawValue(m_provider->currentData().toString());
    m_model->providers()->setProvider(provider);
    const std::optional<QString> key = m_key->isEnabled() && !m_key->text().isEmpty()
                                           ? std::optional<QString>(m_key->text())
                                           : std::nullopt;
    m_check->setEnabled(false);
    m_result->setText(QStringLiteral("Checking…"));
    QPointer<QWidget> window = m_window;
    auto task = m_model->providers()->verifyProvider(key, &m_model->runners());
    QCoro::connect(std::move(task), m_window.data(), [this, window](std::optional<QString> problem) {
        if (!window)
            return;
        m_check->setEnabled(true);
        m_result->setText(problem.value_or(QStringLiteral("Ready.")));
    });
}

void SetupWindowController::show(bool fromStart) {
    Q_UNUSED(fromStart); // one step: nothing to continue from
    if (!m_window)
        build();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SetupWindowController::showWithoutActivating() {
    if (!m_window)
        build();
    if (m_window->isVisible())
        return;
    // As the panel: shown, the focus left where it is. Qt reads the widget's
    // WA_ShowWithoutActivating only when it makes the native window; its
    // window's property is read at every show, so it is set for this one.
    m_window->winId();
    QWindow *window = m_window->windowHandle();
    window->setProperty("_q_showWithoutActivating", true);
    m_window->show();
    window->setProperty("_q_showWithoutActivating", QVariant());
}

void SetupWindowController::close() {
    if (m_window)
        m_window->hide();
}

} // namespace doduvadiv::app
