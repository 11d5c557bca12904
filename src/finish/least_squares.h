/*
 * Gathers the normal equations of a fit one sample at a time, so storage stays at N by N sums
 * however many samples come in, and solves a copy of them, so more samples may follow a solve.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace pyrelume {

// Sums of a weighted linear least-squares fit of N terms, solved by Gaussian elimination with
// partial pivoting; nothing when the terms do not tell the coefficients apart.
template <std::size_t N>
class LeastSquares {
public:
    void add(const std::array<double, N>& terms, double value, double weight = 1) {
        for (std::size_t i = 0; i < N; ++i) {
            for (std::size_t j = 0; j < N; ++j) {
                // The weight enters once, not squared: a sample of weight 3 counts like the same
                // sample added three times.
                normal_[i][j] += weight * terms[i] * terms[j];
            }
            right_[i] += weight * terms[i] * value;
        }
    }

    std::optional<std::array<double, N>> solve() const {
        auto a = normal_;
        auto b = right_;
        for (std::size_t col = 0; col < N; ++col) {
            std::size_t pivot = col;
            for (std::size_t row = col + 1; row < N; ++row) {
                if (std::abs(a[row][col]) > std::abs(a[pivot][col])) {
                    pivot = row;
                }
            }
            if (std::abs(a[pivot][col]) < 1e-12 * (std::abs(a[col][col]) + 1e-300) ||
                a[pivot][col] == 0) {
                return std::nullopt;
            }
            // Both sides swap together to keep each equation whole; the unknowns keep their order,
            // so x needs no reordering.
            std::swap(a[col], a[pivot]);
            std::swap(b[col], b[pivot]);
            for (std::size_t row = col + 1; row < N; ++row) {
                // Taken before the loop below, which overwrites a[row][col].
                const double factor = a[row][col] / a[col][col];
                for (std::size_t k = col; k < N; ++k) {
                    a[row][k] -= factor * a[col][k];
                }
                b[row] -= factor * b[col];
            }
        }
        std::array<double, N> x{};
        // Runs from N - 1 down to 0, as each x[i] needs the later ones; for N = 4, i is 3, 2, 1,
        // 0.
        for (std::size_t i = N; i-- > 0;) {
            double sum = b[i];
            for (std::size_t k = i + 1; k < N; ++k) {
                sum -= a[i][k] * x[k];
            }
            x[i] = sum / a[i][i];
        }
        return x;
    }

private:
    std::array<std::array<double, N>, N> normal_{};
    std::array<double, N> right_{};
};

}  // namespace pyrelume
