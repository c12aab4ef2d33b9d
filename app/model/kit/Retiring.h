#pragma once

namespace doduvadiv {

// A feature of a model that a workspace switch retires: the retired model
// lives on until its deletion, but the new one owns the data folder, so work
// that ends later keeps its result to itself. Main thread.
class Retiring {
public:
    void retire() { m_retired = true; }
    bool retired() const { return m_retired; }

private:
    bool m_retired = false;
};

} // namespace doduvadiv
