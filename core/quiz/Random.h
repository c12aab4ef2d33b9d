#pragma once

#include <QtGlobal>
#include <random>
#include <utility>

namespace doduvadiv::Quiz {

// The random numbers of quiz rounds and prep quizzes. Our own shuffle and
// bounded draw over std::mt19937_64, so one seed gives the same round with
// every standard library (std::shuffle and the distributions differ between
// them). Not thread-safe: one owner at a time.
class Random {
public:
    explicit Random(quint64 seed) : m_engine(seed) {}
    // Seeded from the system's generator: what the app passes.
    static Random system();

    // Uniform in [0, bound); 0 when bound is 0. Unbiased: draws that fall in
    // the short last stretch of the range are drawn again.
    quint64 below(quint64 bound);

    // Fisher–Yates: every order equally likely, n - 1 draws for n items.
    template <typename List> void shuffle(List &items) {
        for (auto i = qsizetype(items.size()) - 1; i > 0; --i) {
            const auto j = qsizetype(below(quint64(i) + 1));
            if (j != i)
                std::swap(items[i], items[j]);
        }
    }

private:
    std::mt19937_64 m_engine;
};

} // namespace doduvadiv::Quiz
