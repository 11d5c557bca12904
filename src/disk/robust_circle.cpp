#include "disk/robust_circle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "outlier_rejection.h"

namespace pyrelume {

namespace {

constexpr int kMaxGaussNewtonSteps = 20;

using Matrix3 = std::array<std::array<double, 3>, 3>;
using Vector3 = std::array<double, 3>;

double det3(const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cramer's rule: the systems here are 3 x 3 and symmetric positive (semi)definite.
std::optional<Vector3> solve3(const Matrix3& m, const Vector3& b) {
    const double d = det3(m);
    if (!std::isnormal(d)) {
        return std::nullopt;
    }
    Vector3 x{};
    for (int column = 0; column < 3; ++column) {
        Matrix3 replaced = m;
        for (int row = 0; row < 3; ++row) {
            replaced[row][column] = b[row];
        }
        x[column] = det3(replaced) / d;
    }
    return x;
}

// Kasa's fit: least squares on x^2 + y^2 + D x + E y + F = 0, which is linear. Worked about the
// centroid so that the sums stay small for large images.
std::optional<CircleFit> algebraicFit(std::span<const EdgePoint> points) {
    const auto [mx, my] = outliers::centroidOf(points);
    const double n = static_cast<double>(points.size());
    double suu = 0, suv = 0, svv = 0, suz = 0, svz = 0, sz = 0;
    for (const EdgePoint& p : points) {
        const double u = p.x - mx, v = p.y - my, z = u * u + v * v;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        suz += u * z;
        svz += v * z;
        sz += z;
    }
    // With the centroid at the origin the sums of u and v vanish, so F = -mean(z) and D, E
    // come from a 2 x 2 system. A zero determinant means all points lie on one line.
    const double det = suu * svv - suv * suv;
    if (!(det > 1e-12 * (suu + svv) * (suu + svv))) {
        return std::nullopt;
    }
    const double d = (-suz * svv + svz * suv) / det;
    const double e = (-svz * suu + suz * suv) / det;
    const double f = -sz / n;
    const double radius2 = (d * d + e * e) / 4 - f;
    if (!(radius2 > 0)) {
        return std::nullopt;
    }
    return CircleFit{mx - d / 2, my - e / 2, std::sqrt(radius2)};
}

double residual(const EdgePoint& p, const CircleFit& c) {
    return std::hypot(p.x - c.centerX, p.y - c.centerY) - c.radius;
}

// One Gauss-Newton step on the residuals |p - c| - r; its length, or nothing when the normal
// equations are singular.
std::optional<double> gaussNewtonStep(std::span<const EdgePoint> points, CircleFit& c) {
    Matrix3 jtj{};
    Vector3 jtr{};
    for (const EdgePoint& p : points) {
        const double dx = p.x - c.centerX, dy = p.y - c.centerY;
        const double distance = std::hypot(dx, dy);
        if (distance == 0) {
            continue;
        }
        const Vector3 j{-dx / distance, -dy / distance, -1.0};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                jtj[row][column] += j[row] * j[column];
            }
            jtr[row] -= j[row] * (distance - c.radius);
        }
    }
    const std::optional<Vector3> step = solve3(jtj, jtr);
    if (!step) {
        return std::nullopt;
    }
    c.centerX += (*step)[0];
    c.centerY += (*step)[1];
    c.radius += (*step)[2];
    return std::hypot((*step)[0], (*step)[1], (*step)[2]);
}

RobustCircleFit summaryOf(std::span<const EdgePoint> points, const CircleFit& fit,
                          std::vector<bool> keep) {
    double sum = 0;
    int used = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            sum += residual(points[i], fit) * residual(points[i], fit);
            ++used;
        }
    }
    return RobustCircleFit{fit, std::sqrt(sum / used), used, std::move(keep)};
}

}  // namespace

std::optional<CircleFit> fitCircleToPoints(std::span<const EdgePoint> points) {
    if (points.size() < 3) {
        return std::nullopt;
    }
    std::optional<CircleFit> fit = algebraicFit(points);
    if (!fit) {
        return std::nullopt;
    }
    // The algebraic fit leans toward smaller circles when only an arc is seen; the geometric
    // steps take that bias out.
    for (int step = 0; step < kMaxGaussNewtonSteps; ++step) {
        const std::optional<double> length = gaussNewtonStep(points, *fit);
        if (!length || *length < 1e-9 * (1 + fit->radius)) {
            break;
        }
    }
    if (!std::isfinite(fit->radius) || fit->radius <= 0) {
        return std::nullopt;
    }
    return fit;
}

std::optional<RobustCircleFit> fitCircleRobust(std::span<const EdgePoint> points) {
    std::vector<bool> keep(points.size(), true);
    std::vector<double> residuals(points.size());
    for (int round = 0; round <= outliers::kMaxRejectionRounds; ++round) {
        const std::optional<CircleFit> fit = fitCircleToPoints(outliers::selected(points, keep));
        if (!fit) {
            return std::nullopt;
        }
        // Measured from the median residual: while many outliers lie on one side (tall
        // prominences), the circle is too large or too small and the good points all miss it
        // by about the same distance.
        for (std::size_t i = 0; i < points.size(); ++i) {
            residuals[i] = residual(points[i], *fit);
        }
        std::vector<bool> next = outliers::withinTolerance(residuals);
        if (next == keep || round == outliers::kMaxRejectionRounds) {
            return summaryOf(points, *fit, std::move(keep));
        }
        keep = std::move(next);
    }
    return std::nullopt;
}

}  // namespace pyrelume
