#include "disk/ellipse_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "outlier_rejection.h"

namespace pyrelume {

namespace {

constexpr int kUnknowns = 5;
constexpr int kMinPoints = 5;
constexpr double kMaxAxisRatio = 2.0;

using Row = std::array<double, kUnknowns>;
using Matrix = std::array<Row, kUnknowns>;

// Gaussian elimination with partial pivoting; nothing when the system is singular.
std::optional<Row> solve(Matrix m, Row b) {
    for (int column = 0; column < kUnknowns; ++column) {
        int pivot = column;
        for (int row = column + 1; row < kUnknowns; ++row) {
            if (std::abs(m[row][column]) > std::abs(m[pivot][column])) {
                pivot = row;
            }
        }
        if (!(std::abs(m[pivot][column]) > 1e-12)) {
            return std::nullopt;
        }
        std::swap(m[pivot], m[column]);
        std::swap(b[pivot], b[column]);
        for (int row = column + 1; row < kUnknowns; ++row) {
            const double factor = m[row][column] / m[column][column];
            for (int k = column; k < kUnknowns; ++k) {
                m[row][k] -= factor * m[column][k];
            }
            b[row] -= factor * b[column];
        }
    }
    Row x{};
    for (int row = kUnknowns - 1; row >= 0; --row) {
        double sum = b[row];
        for (int k = row + 1; k < kUnknowns; ++k) {
            sum -= m[row][k] * x[k];
        }
        x[row] = sum / m[row][row];
    }
    return x;
}

// The conic A x^2 + B xy + C y^2 + D x + E y + F = 0 in coordinates moved to the points'
// centroid and scaled by their spread, so the sums stay well conditioned for any disk size.
struct Conic {
    double a, b, c, d, e, f;
    double originX, originY, scale;

    // The first-order distance of a point from the curve, in pixels, signed (outside > 0).
    double distance(const EdgePoint& p) const {
        const double u = (p.x - originX) / scale, v = (p.y - originY) / scale;
        const double value = a * u * u + b * u * v + c * v * v + d * u + e * v + f;
        const double gu = 2 * a * u + b * v + d, gv = b * u + 2 * c * v + e;
        return value / std::hypot(gu, gv) * scale;
    }
};

// Least squares with A + C = 1: A = 1/2 + p, C = 1/2 - p, so the system is linear in
// p, B, D, E, F and, unlike the constraint F = 1, does not depend on where the origin lies.
std::optional<Conic> fitConic(std::span<const EdgePoint> points) {
    const auto [mx, my] = outliers::centroidOf(points);
    const double n = static_cast<double>(points.size());
    double spread = 0;
    for (const EdgePoint& p : points) {
        spread += (p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my);
    }
    const double scale = std::sqrt(spread / n);
    if (!(scale > 0)) {
        return std::nullopt;
    }
    Matrix normal{};
    Row right{};
    for (const EdgePoint& p : points) {
        const double u = (p.x - mx) / scale, v = (p.y - my) / scale;
        const Row row{u * u - v * v, u * v, u, v, 1.0};
        const double target = -0.5 * (u * u + v * v);
        for (int i = 0; i < kUnknowns; ++i) {
            for (int j = 0; j < kUnknowns; ++j) {
                normal[i][j] += row[i] * row[j];
            }
            right[i] += row[i] * target;
        }
    }
    const std::optional<Row> x = solve(normal, right);
    if (!x) {
        return std::nullopt;
    }
    const auto& [p, b, d, e, f] = *x;
    return Conic{0.5 + p, b, 0.5 - p, d, e, f, mx, my, scale};
}

std::optional<EllipseFit> ellipseOf(const Conic& q) {
    const double det = 4 * q.a * q.c - q.b * q.b;
    if (!(det > 0)) {
        return std::nullopt;
    }
    const double u0 = (-2 * q.c * q.d + q.b * q.e) / det;
    const double v0 = (q.b * q.d - 2 * q.a * q.e) / det;
    const double level = -(q.f + (q.d * u0 + q.e * v0) / 2);
    const double half = std::hypot((q.a - q.c) / 2, q.b / 2);
    const double large = (q.a + q.c) / 2 + half, small = (q.a + q.c) / 2 - half;
    if (!(level > 0 && small > 0)) {
        return std::nullopt;
    }
    const double major = std::sqrt(level / small) * q.scale;
    const double minor = std::sqrt(level / large) * q.scale;
    if (major / minor > kMaxAxisRatio) {
        return std::nullopt;
    }
    // The larger eigenvalue's axis is the short one; the long one lies a right angle further.
    double angle = 0.5 * std::atan2(q.b, q.a - q.c) + std::numbers::pi / 2;
    angle = std::fmod(angle, std::numbers::pi);
    return EllipseFit{
        q.originX + u0 * q.scale, q.originY + v0 * q.scale, major, minor, angle, 0.0, 0};
}

}  // namespace

std::optional<EllipseInliers> fitEllipseInliers(std::span<const EdgePoint> points) {
    std::vector<bool> keep(points.size(), true);
    std::optional<Conic> conic;
    for (int round = 0; round < outliers::kMaxRejectionRounds; ++round) {
        const std::vector<EdgePoint> used = outliers::selected(points, keep);
        if (used.size() < kMinPoints) {
            return std::nullopt;
        }
        conic = fitConic(used);
        if (!conic) {
            return std::nullopt;
        }
        std::vector<double> distances(points.size());
        std::transform(points.begin(), points.end(), distances.begin(),
                       [&](const EdgePoint& p) { return conic->distance(p); });
        std::vector<bool> next = outliers::withinTolerance(distances);
        if (next == keep) {
            break;
        }
        keep = std::move(next);
    }
    std::optional<EllipseFit> ellipse = ellipseOf(*conic);
    if (!ellipse) {
        return std::nullopt;
    }
    double sum = 0;
    int used = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            const double d = conic->distance(points[i]);
            sum += d * d;
            ++used;
        }
    }
    ellipse->rmsResidual = std::sqrt(sum / used);
    ellipse->pointsUsed = used;
    return EllipseInliers{*ellipse, std::move(keep)};
}

std::optional<EllipseFit> fitEllipseRobust(std::span<const EdgePoint> points) {
    std::optional<EllipseInliers> fit = fitEllipseInliers(points);
    if (!fit) {
        return std::nullopt;
    }
    return fit->ellipse;
}

}  // namespace pyrelume
