/*
 * Reads SVG path text into a list of absolute segments and replays that list into a QPainterPath.
 * Builder::run takes a command letter, or repeats the one in force, and step reads its arguments
 * through Scanner, resolves relative coordinates and appends the result. A segment is appended
 * only once its arguments have all been read, so a failure leaves the earlier segments whole. The
 * current point, the subpath's start and the last control point carry over between steps. Arcs
 * enter the list as cubics or, when degenerate, as a straight line.
 */
#include "marks/svg_path.hpp"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace tw {

namespace {

using Kind = SVGPathCommand::Kind;

bool separator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ','; }
bool digit(char c) { return c >= '0' && c <= '9'; }

struct Scanner {
    std::string_view bytes;
    std::size_t at = 0;

    bool atEnd() const { return at >= bytes.size(); }
    char peek(std::size_t ahead = 0) const { return at + ahead < bytes.size() ? bytes[at + ahead] : '\0'; }

    void skipSeparators() {
        while (!atEnd() && separator(bytes[at])) ++at;
    }

    std::optional<double> number() {
        skipSeparators();
        const std::size_t start = at;
        if (peek() == '-' || peek() == '+') ++at;
        if (!(digit(peek()) || (peek() == '.' && digit(peek(1))))) {
            at = start;
            return std::nullopt;
        }
        // A second point ends the number, so "1.5.5" reads as 1.5 and then 0.5; a sign ends it
        // too, so "10-5" is 10 and then -5.
        bool point = false;
        while (!atEnd()) {
            const char c = bytes[at];
            if (digit(c)) {
                ++at;
            } else if (c == '.' && !point) {
                point = true;
                ++at;
            } else {
                break;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at;
            if (peek() == '-' || peek() == '+') ++at;
            while (digit(peek())) ++at;
        }
        // from_chars takes no leading plus.
        std::string_view text = bytes.substr(start, at - start);
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole literal must convert: "1e" has no exponent digits, so from_chars stops before
        // the e and the number fails.
        if (end != text.data() + text.size()) return std::nullopt;
        // A literal beyond double's range still reads whole: as an infinity (or zero), as strtod gives it.
        if (error == std::errc::result_out_of_range) return std::strtod(std::string(text).c_str(), nullptr);
        if (error != std::errc()) return std::nullopt;
        return value;
    }

    // An arc flag: one byte, "0" or "1", after separators.
    std::optional<bool> flag() {
        skipSeparators();
        if (peek() != '0' && peek() != '1') return std::nullopt;
        // Only one byte is taken, so flags may run into what follows: "0120" gives the flags 0 and
        // 1, then the number 20.
        return bytes[at++] == '1';
    }
};

// The state of one parse. run moves the segments out, so it is called once, and stoppedAt has its
// value only after that.
class Builder {
public:
    explicit Builder(std::string_view data) : scan_{data} {}

    std::size_t stoppedAt() const { return stopped_; }

    std::vector<SVGPathCommand> run() {
        while (true) {
            scan_.skipSeparators();
            if (scan_.atEnd()) break;
            const char c = scan_.peek();
            if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos) {
                command_ = c;
                ++scan_.at;
            } else if (command_ == '\0') {
                // Arguments without a letter repeat the command in force; with none in force, at
                // the beginning or after a close, reading stops here.
                break;
            }
            if (!step()) break;
        }
        stopped_ = scan_.at;
        return std::move(out_);
    }

private:
    // Runs the current command once; false when the parse ends.
    bool step() {
        const bool relative = command_ >= 'a' && command_ <= 'z';
        // Taken once per command, so all points of a relative curve are offset from where the
        // segment starts, not from each other: at (10, 20), "l5 5" ends at (15, 25).
        const QPointF base = relative ? current_ : QPointF(0, 0);
        const auto point = [&]() -> std::optional<QPointF> {
            const auto x = scan_.number();
            if (!x) return std::nullopt;
            const auto y = scan_.number();
            if (!y) return std::nullopt;
            return QPointF(*x, *y) + base;
        };
        bool cubic = false, quadratic = false;
        switch (command_) {
        case 'M':
        case 'm': {
            const auto p = point();
            if (!p) return false;
            add({Kind::move, *p});
            start_ = *p;
            // Further pairs after a move are lines: "M0 0 10 0" is a move and then a line to (10,
            // 0).
            command_ = command_ == 'M' ? 'L' : 'l';
            break;
        }
        case 'L':
        case 'l': {
            const auto p = point();
            if (!p) return false;
            add({Kind::line, *p});
            break;
        }
        case 'H':
        case 'h': {
            const auto x = scan_.number();
            if (!x) return false;
            add({Kind::line, QPointF(*x + base.x(), current_.y())});
            break;
        }
        case 'V':
        case 'v': {
            const auto y = scan_.number();
            if (!y) return false;
            add({Kind::line, QPointF(current_.x(), *y + base.y())});
            break;
        }
        case 'C':
        case 'c': {
            const auto c1 = point();
            if (!c1) return false;
            const auto c2 = point();
            if (!c2) return false;
            const auto p = point();
            if (!p) return false;
            add({Kind::cubic, *p, *c1, *c2});
            lastCubic_ = *c2;
            cubic = true;
            break;
        }
        case 'S':
        case 's': {
            const auto c2 = point();
            if (!c2) return false;
            const auto p = point();
            if (!p) return false;
            // Mirrors the previous second control through the current point: with (8, 6) before
            // (10, 10) the result is (12, 14). It must be computed before add moves current_.
            // After anything but a cubic the control is the current point.
            const QPointF c1 = cubicValid_ ? 2 * current_ - lastCubic_ : current_;
            add({Kind::cubic, *p, c1, *c2});
            lastCubic_ = *c2;
            cubic = true;
            break;
        }
        case 'Q':
        case 'q': {
            const auto c = point();
            if (!c) return false;
            const auto p = point();
            if (!p) return false;
            add({Kind::quadratic, *p, *c});
            lastQuadratic_ = *c;
            quadratic = true;
            break;
        }
        case 'T':
        case 't': {
            const auto p = point();
            if (!p) return false;
            const QPointF c = quadraticValid_ ? 2 * current_ - lastQuadratic_ : current_;
            add({Kind::quadratic, *p, c});
            lastQuadratic_ = c;
            quadratic = true;
            break;
        }
        case 'A':
        case 'a': {
            const auto rx = scan_.number();
            if (!rx) return false;
            const auto ry = scan_.number();
            if (!ry) return false;
            const auto angle = scan_.number();
            if (!angle) return false;
            const auto large = scan_.flag();
            if (!large) return false;
            const auto sweep = scan_.flag();
            if (!sweep) return false;
            const auto p = point();
            if (!p) return false;
            arc(*rx, *ry, *angle, *large, *sweep, *p);
            break;
        }
        case 'Z':
        case 'z':
            out_.push_back({Kind::close, start_});
            // Later segments continue from the subpath's start, and clearing the command means a
            // letter must come next.
            current_ = start_;
            command_ = '\0';
            break;
        default: return false;
        }
        // Set on each success, so a smooth command reflects only a curve of its own kind directly
        // before it.
        cubicValid_ = cubic;
        quadraticValid_ = quadratic;
        return true;
    }

    void add(const SVGPathCommand& command) {
        out_.push_back(command);
        current_ = command.to;
    }

    void arc(double rx, double ry, double degrees, bool large, bool sweep, QPointF end) {
        const QPointF p0 = current_;
        // Exact equality: QPointF's own == forgives differences near 1e-12, which would turn a real (if
        // tiny) arc into a line.
        if (rx == 0 || ry == 0 || (end.x() == p0.x() && end.y() == p0.y())) {
            add({Kind::line, end});
            return;
        }
        const double phi = degrees * std::numbers::pi / 180;
        const double s = std::sin(phi), c = std::cos(phi);
        // Half the chord, turned into the ellipse's own axes as x1 and y1; the centre is solved
        // there and then turned back.
        const double dx = (p0.x() - end.x()) / 2, dy = (p0.y() - end.y()) / 2;
        const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
        rx = std::abs(rx);
        ry = std::abs(ry);
        // Above 1 the radii cannot span the chord, and both grow until they just do: radius 5 over
        // a chord of 20 gives lambda 4 and radius 10.
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double rx2 = rx * rx, ry2 = ry * ry;
        // After that scaling the numerator is 0 in exact arithmetic, and rounding could make it
        // negative; max keeps the root real.
        double q = std::sqrt(std::max(0.0, rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / (rx2 * y1 * y1 + ry2 * x1 * x1));
        // Two ellipses fit the end points; the sign of q picks the centre that suits both flags.
        if (large == sweep) q = -q;
        const double cx1 = q * rx * y1 / ry, cy1 = -q * ry * x1 / rx;
        const double cx = c * cx1 - s * cy1 + (p0.x() + end.x()) / 2;
        const double cy = s * cx1 + c * cy1 + (p0.y() + end.y()) / 2;
        const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
        const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
        const double theta = std::atan2(uy, ux);
        // atan2 gives the shorter way round, within half a turn; the next two lines add or take a
        // full turn so the sign follows sweep, as -90 degrees becomes 270.
        double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        if (sweep && delta < 0) delta += 2 * std::numbers::pi;
        if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
        const double pieces = std::ceil(std::abs(delta) / (std::numbers::pi / 2));
        // Numbers too large to square, or an angle that is not finite, leave no arc to draw: a straight
        // line keeps the path going without a loop that never ends.
        if (!std::isfinite(pieces) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(theta)) {
            add({Kind::line, end});
            return;
        }
        // At least one piece, so the division below has no zero divisor; 270 degrees gives three.
        const int n = std::max(1, static_cast<int>(pieces));
        const double step = delta / n;
        // Control length for a piece, about 0.5523 for a quarter turn; a negative step makes it
        // negative, so the controls still point along the travel.
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        const auto on = [&](double t) {
            return QPointF(cx + c * rx * std::cos(t) - s * ry * std::sin(t), cy + s * rx * std::cos(t) + c * ry * std::sin(t));
        };
        const auto slope = [&](double t) {
            return QPointF(-c * rx * std::sin(t) - s * ry * std::cos(t), -s * rx * std::sin(t) + c * ry * std::cos(t));
        };
        for (int i = 0; i < n; ++i) {
            const double a = theta + i * step, b = a + step;
            const bool last = i == n - 1;
            // The last piece takes the given end itself, so rounding in the angles does not shift
            // the point the next command starts from.
            const QPointF to = last ? end : on(b);
            add({Kind::cubic, to, on(a) + k * slope(a), to - k * slope(b)});
        }
    }

    Scanner scan_;
    std::size_t stopped_ = 0;
    std::vector<SVGPathCommand> out_;
    QPointF current_{0, 0};
    QPointF start_{0, 0};
    char command_ = '\0';
    QPointF lastCubic_{0, 0};
    bool cubicValid_ = false;
    QPointF lastQuadratic_{0, 0};
    bool quadraticValid_ = false;
};

} // namespace

std::vector<SVGPathCommand> SVGPath::commands(std::string_view data, std::size_t* stoppedAt) {
    Builder builder(data);
    std::vector<SVGPathCommand> out = builder.run();
    if (stoppedAt) *stoppedAt = builder.stoppedAt();
    return out;
}

QPainterPath SVGPath::path(const std::vector<SVGPathCommand>& commands) {
    QPainterPath path;
    for (const auto& c : commands) {
        switch (c.kind) {
        case Kind::move: path.moveTo(c.to); break;
        case Kind::line: path.lineTo(c.to); break;
        case Kind::cubic: path.cubicTo(c.control1, c.control2, c.to); break;
        case Kind::quadratic: path.quadTo(c.control1, c.to); break;
        case Kind::close: path.closeSubpath(); break;
        }
    }
    return path;
}

QPainterPath SVGPath::parse(const QString& data) {
    // Held in a local because the view points into its bytes while commands reads them.
    const QByteArray bytes = data.toUtf8();
    return path(commands(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

} // namespace tw
