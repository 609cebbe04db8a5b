// SPDX-License-Identifier: GPL-3.0-or-later
// The plot as drawn: rendered into images at the window's sizes, with normal and large text, at
// one and two device pixels a pixel, and measured against places the test works out itself, from
// the frame it finds in the image and the ticks it computes for the data.
#include "calibration/axis_ticks.h"
#include "calibration/plot_layout.h"
#include "calibration/plot_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace spectro;

namespace {

const QColor blue(0x1f, 0x77, 0xb4);
const QColor orange(0xff, 0x7f, 0x0e);
const QColor red(0xd6, 0x27, 0x28);

bool near_colour(QRgb c, const QColor& want, int tolerance = 40)
{
    return std::abs(qRed(c) - want.red()) + std::abs(qGreen(c) - want.green()) +
               std::abs(qBlue(c) - want.blue()) <=
           tolerance;
}

// The text colour (black), not the light grid nor a marker's colour.
bool is_ink(QRgb c)
{
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}

// An image's pixel, and its centre in the widget's pixels.
struct Pixel {
    int x;
    int y;
};
QPointF centre_of(Pixel p, double dpr)
{
    return {(p.x + 0.5) / dpr, (p.y + 0.5) / dpr};
}

// The plot's inside, in the widget's pixels, from its frame: the four longest straight runs of
// ink, a column on each side and a row above and below; none when there is no frame.
std::optional<QRectF> find_area(const QImage& image, double dpr)
{
    const int w = image.width(), h = image.height();
    const auto runs = [&](int count, int length, auto at) {
        std::vector<int> longest(std::size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            int run = 0;
            for (int j = 0; j < length; ++j) {
                run = is_ink(at(i, j)) ? run + 1 : 0;
                longest[std::size_t(i)] = std::max(longest[std::size_t(i)], run);
            }
        }
        return longest;
    };
    const std::vector<int> columns = runs(w, h, [&](int x, int y) { return image.pixel(x, y); });
    const std::vector<int> rows = runs(h, w, [&](int y, int x) { return image.pixel(x, y); });
    // The inside begins after the first line (one or more pixels wide) and ends where the last
    // begins; between them may lie shorter runs, such as a wide box's border.
    const auto edges = [&](const std::vector<int>& longest) -> std::optional<std::pair<int, int>> {
        const int most = *std::max_element(longest.begin(), longest.end());
        if (most < 40 * dpr)
            return std::nullopt;
        const auto line = [&](int i) { return longest[std::size_t(i)] >= 0.8 * most; };
        const int n = int(longest.size());
        int first = 0;
        while (first < n && !line(first))
            ++first;
        while (first + 1 < n && line(first + 1))
            ++first;
        int last = n - 1;
        while (last >= 0 && !line(last))
            --last;
        while (last - 1 >= 0 && line(last - 1))
            --last;
        if (last <= first + 1)
            return std::nullopt;
        return std::pair{first + 1, last};
    };
    const auto x = edges(columns);
    const auto y = edges(rows);
    if (!x || !y)
        return std::nullopt;
    return QRectF(QPointF(x->first / dpr, y->first / dpr),
                  QPointF(x->second / dpr, y->second / dpr));
}

// Data to pixels, as the test reads the axes: each range from one edge of the inside to the other.
struct Mapping {
    QRectF area;
    AxisTicks x;
    AxisTicks y;
    QPointF operator()(QPointF p) const
    {
        const double sx = (to_axis_units(p.x(), x) - x.lo) / (x.hi - x.lo);
        const double sy = (to_axis_units(p.y(), y) - y.lo) / (y.hi - y.lo);
        return {area.left() + sx * area.width(), area.bottom() - sy * area.height()};
    }
    double x_at(double tick) const
    {
        return area.left() + (tick - x.lo) / (x.hi - x.lo) * area.width();
    }
    double y_at(double tick) const
    {
        return area.bottom() - (tick - y.lo) / (y.hi - y.lo) * area.height();
    }
};

// The centres (of area) of the patches of one colour.
QList<QPointF> patches(const QImage& image, double dpr, const QColor& colour)
{
    const int w = image.width(), h = image.height();
    std::vector<char> seen(std::size_t(w) * std::size_t(h), 0);
    QList<QPointF> found;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[std::size_t(y0) * w + x0] || !near_colour(image.pixel(x0, y0), colour))
                continue;
            std::vector<Pixel> todo{{x0, y0}};
            seen[std::size_t(y0) * w + x0] = 1;
            double sx = 0, sy = 0;
            int n = 0;
            while (!todo.empty()) {
                const Pixel p = todo.back();
                todo.pop_back();
                const QPointF c = centre_of(p, dpr);
                sx += c.x();
                sy += c.y();
                ++n;
                for (Pixel q : {Pixel{p.x + 1, p.y}, Pixel{p.x - 1, p.y}, Pixel{p.x, p.y + 1},
                                Pixel{p.x, p.y - 1}}) {
                    if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h)
                        continue;
                    char& s = seen[std::size_t(q.y) * w + q.x];
                    if (!s && near_colour(image.pixel(q.x, q.y), colour)) {
                        s = 1;
                        todo.push_back(q);
                    }
                }
            }
            found.append(QPointF(sx / n, sy / n));
        }
    }
    return found;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QString where(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

// The patch nearest to `expected`, and how far it lies.
double nearest(const QList<QPointF>& found, QPointF expected)
{
    double best = 1e9;
    for (const QPointF& p : found)
        best = std::min(best, distance(p, expected));
    return best;
}

// The ranges the fuzz target of the axes keeps as its corpus: two doubles' bit patterns each.
QList<std::pair<QString, std::pair<double, double>>> corpus_ranges()
{
    QList<std::pair<QString, std::pair<double, double>>> ranges;
    // Named at run time, so that the test's object is the same wherever the tree lies.
    const QDir dir(qEnvironmentVariable("SPECTRO_AXIS_TICKS_CORPUS"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        unsigned char bytes[16] = {};
        std::memcpy(bytes, data.constData(), std::min<std::size_t>(std::size_t(data.size()), 16));
        double lo = 0.0, hi = 0.0;
        std::memcpy(&lo, bytes, 8);
        std::memcpy(&hi, bytes + 8, 8);
        if (std::isfinite(lo) && std::isfinite(hi))
            ranges.append({name, {lo, hi}});
    }
    return ranges;
}

} // namespace

class TestPlotWidget : public QObject {
    Q_OBJECT

    QFont normal_font_;
    std::unique_ptr<PlotWidget> plot_;

    double dpr() const
    {
        QFETCH_GLOBAL(double, ratio);
        return ratio;
    }

    // The plot at the row's size and font, given `content`, rendered at the row's density.
    QImage render(const PlotContent& content, const QString& title = {})
    {
        plot_->set_content(content);
        plot_->set_title(title);
        QImage image(plot_->size() * dpr(), QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr());
        image.fill(Qt::magenta); // whatever the plot leaves unpainted stands out
        plot_->render(&image);
        return image;
    }

    // Axes and data, as Plot shows a calibration, with ticks the test computed.
    static PlotContent calibration(const QList<QPointF>& standards, const QList<QPointF>& off_line,
                                   QPointF from, QPointF to, const QString& box = {})
    {
        PlotContent c;
        c.axes = true;
        c.x_title = QStringLiteral("Concentration");
        c.y_title = QStringLiteral("Absorbance");
        c.standards = standards;
        c.off_line = off_line;
        for (int i = 0; i < 300; ++i) {
            const double t = i / 299.0;
            c.fitted.append(from * (1 - t) + to * t); // no overflow across the whole range
        }
        c.fitted.back() = to;
        double x_lo = from.x(), x_hi = to.x(), y_lo = std::min(from.y(), to.y()),
               y_hi = std::max(from.y(), to.y());
        for (const QPointF& p : standards + off_line) {
            x_lo = std::min(x_lo, p.x());
            x_hi = std::max(x_hi, p.x());
            y_lo = std::min(y_lo, p.y());
            y_hi = std::max(y_hi, p.y());
        }
        c.x_ticks = axis_ticks(x_lo, x_hi);
        c.y_ticks = axis_ticks(y_lo, y_hi);
        c.box_text = box;
        return c;
    }

    // The labels sit on the test's own ticks, read as the test computes them; none is cut, none
    // runs into another or into a title, and every mark of ink outside the plot lies on a label,
    // a title, a tick or the legend.
    void check_labels(const QImage& image, const Mapping& map, const QString& what)
    {
        const PlotGeometry& g = plot_->plot_geometry();
        const double slack = 1.5;
        QCOMPARE(g.area.topLeft(), map.area.topLeft());
        QCOMPARE(g.area.bottomRight(), map.area.bottomRight());
        const QStringList x_texts = tick_labels(map.x), y_texts = tick_labels(map.y);
        QCOMPARE(g.x_labels.size(), x_texts.size());
        QCOMPARE(g.y_labels.size(), y_texts.size());
        QList<PlacedText> all;
        for (qsizetype i = 0; i < x_texts.size(); ++i) {
            const PlacedText& l = g.x_labels[i];
            QCOMPARE(l.text, x_texts[i]);
            const double at = map.x_at(map.x.ticks[std::size_t(i)]);
            QVERIFY2(std::abs(l.rect.center().x() - at) <= slack,
                     qPrintable(what + l.text + " at " + QString::number(l.rect.center().x()) +
                                ", tick at " + QString::number(at)));
            QVERIFY2(l.rect.top() > map.area.bottom(), qPrintable(what + l.text));
            all << l;
        }
        for (qsizetype i = 0; i < y_texts.size(); ++i) {
            const PlacedText& l = g.y_labels[i];
            QCOMPARE(l.text, y_texts[i]);
            const double at = map.y_at(map.y.ticks[std::size_t(i)]);
            QVERIFY2(std::abs(l.rect.center().y() - at) <= slack,
                     qPrintable(what + l.text + " at " + QString::number(l.rect.center().y()) +
                                ", tick at " + QString::number(at)));
            QVERIFY2(l.rect.right() < map.area.left(), qPrintable(what + l.text));
            all << l;
        }
        for (const PlacedText* t : {&g.x_title, &g.y_title, &g.legend})
            if (!t->text.isEmpty())
                all << *t;
        const QRectF widget(QPointF(0, 0), plot_->size());
        for (qsizetype i = 0; i < all.size(); ++i) {
            QVERIFY2(widget.contains(all[i].rect), qPrintable(what + all[i].text));
            for (qsizetype j = i + 1; j < all.size(); ++j)
                QVERIFY2(!all[i].rect.intersects(all[j].rect),
                         qPrintable(what + all[i].text + " / " + all[j].text));
        }

        // What is drawn is what was placed: ink in every label, and none outside the places.
        QList<QRectF> allowed;
        for (const PlacedText& t : all)
            allowed << t.rect.adjusted(-slack, -slack, slack, slack);
        if (!g.legend.text.isEmpty()) {
            const double r = g.off_marker;
            allowed << QRectF(g.legend_mark - QPointF(r, r), g.legend_mark + QPointF(r, r));
        }
        const QRectF& a = map.area;
        const double reach = plot_tick_length + 2;
        allowed << a.adjusted(-1 - reach, -1, 1, 1)  // the frame and the ticks at its left
                << a.adjusted(-1, -1, 1, 1 + reach); // and below it
        std::vector<int> inked(std::size_t(all.size()), 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!is_ink(image.pixel(x, y)))
                    continue;
                const QPointF c = centre_of({x, y}, dpr());
                if (a.contains(c))
                    continue; // the plot's inside: checked with the data
                bool placed = false;
                for (const QRectF& r : allowed)
                    placed = placed || r.contains(c);
                QVERIFY2(placed, qPrintable(what + "ink at " + where(c)));
                for (qsizetype i = 0; i < all.size(); ++i)
                    if (all[i].rect.contains(c))
                        ++inked[std::size_t(i)];
            }
        }
        for (qsizetype i = 0; i < all.size(); ++i)
            QVERIFY2(inked[std::size_t(i)] > 0,
                     qPrintable(what + "nothing drawn of " + all[i].text));
    }

private Q_SLOTS:
    void initTestCase() { normal_font_ = QApplication::font(); }

    void initTestCase_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("font_scale");
        QTest::addColumn<double>("ratio");
        for (const QSize& size : {QSize(1000, 650), QSize(800, 480), QSize(380, 480)}) {
            for (double font_scale : {1.0, 2.0}) {
                for (double ratio : {1.0, 2.0}) {
                    const QString name = QStringLiteral("%1x%2%3%4")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(font_scale > 1 ? " large text" : "")
                                             .arg(ratio > 1 ? " at 2x" : "");
                    QTest::newRow(qPrintable(name)) << size << font_scale << ratio;
                }
            }
        }
    }

    void init()
    {
        QFETCH_GLOBAL(QSize, size);
        QFETCH_GLOBAL(double, font_scale);
        plot_ = std::make_unique<PlotWidget>();
        QFont f = normal_font_;
        f.setPointSizeF(normal_font_.pointSizeF() * font_scale);
        plot_->setFont(f);
        plot_->resize(size);
        plot_->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot_.get()));
    }

    void cleanup() { plot_.reset(); }

    // The request: its title, centred at the top, and nothing else at all.
    void request_state_draws_the_title_alone()
    {
        const QString request = QStringLiteral("Add at least three standards");
        const QImage image = render(PlotContent{}, request);
        QCOMPARE(plot_->title(), request);
        QCOMPARE(plot_->property("title").toString(), request);
        const QColor background = plot_->palette().color(QPalette::Base);
        QRectF drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!near_colour(image.pixel(x, y), background, 0)) {
                    const QPointF c = centre_of({x, y}, dpr());
                    drawn |= QRectF(c - QPointF(0.5, 0.5) / dpr(), c + QPointF(0.5, 0.5) / dpr());
                }
        // One line where it fits, wrapped where it does not, never cut: as wide as the title or
        // narrower than it.
        const QFontMetricsF heading(plot_title_font(plot_->font()));
        const double whole = heading.horizontalAdvance(request);
        if (drawn.height() <= heading.height())
            QVERIFY2(std::abs(drawn.width() - whole) <= 3,
                     qPrintable(QString::number(drawn.width())));
        else
            QVERIFY(whole > plot_->width() * 0.8 && drawn.height() <= 2 * heading.lineSpacing());
        QVERIFY(drawn.width() <= plot_->width());
        QVERIFY2(std::abs(drawn.center().x() - plot_->width() / 2.0) <= 2,
                 qPrintable(QString::number(drawn.center().x())));
        QVERIFY(drawn.top() < heading.height());
        QCOMPARE(plot_->plot_geometry().title.text, request);
        QVERIFY(!find_area(image, dpr()));
    }

    // Empty axes: the frame, its ticks and labels, and no title, data, box or legend.
    void empty_axes_draw_the_frame_alone()
    {
        PlotContent empty;
        empty.axes = true;
        const QImage image = render(empty);
        const std::optional<QRectF> area = find_area(image, dpr());
        QVERIFY(area);
        for (const QColor& c : {blue, orange, red})
            QVERIFY(patches(image, dpr(), c).isEmpty());
        const PlotGeometry& g = plot_->plot_geometry();
        QVERIFY(g.title.text.isEmpty() && g.x_title.text.isEmpty() && g.y_title.text.isEmpty());
        QVERIFY(g.box.isEmpty() && g.legend.text.isEmpty());
        // Both axes start at a tick: the labels at the corner keep apart.
        check_labels(image, Mapping{*area, empty.x_ticks, empty.y_ticks}, QString());
        // Nothing inside the frame but the grid.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (area->adjusted(1, 1, -1, -1).contains(centre_of({x, y}, dpr())))
                    QVERIFY(!is_ink(image.pixel(x, y)));
    }

    // Standards on and off the line, the line and the box, each where the test puts it.
    void standards_line_and_box_where_they_belong()
    {
        const QList<QPointF> on{{0.5, 0.06}, {1.5, 0.35}, {2.5, 0.5}, {4.0, 0.88}};
        const QList<QPointF> off{{3.0, 0.4}};
        const QPointF from(0.5, 0.12), to(4.0, 0.82); // A = 0.2 C + 0.02
        const PlotContent content =
            calibration(on, off, from, to, QStringLiteral("A=0.2C+0.02\nR\u00B2=0.9"));
        const QImage image = render(content);
        const std::optional<QRectF> area = find_area(image, dpr());
        QVERIFY(area);
        const Mapping map{*area, content.x_ticks, content.y_ticks};
        check_labels(image, map, QString());
        QCOMPARE(plot_->plot_geometry().x_title.text, QStringLiteral("Concentration"));
        QCOMPARE(plot_->plot_geometry().y_title.text, QStringLiteral("Absorbance"));

        // The frame is sharp: its pixels are the text's colour, their neighbours untouched.
        const int mid_row = int(area->center().y() * dpr());
        const int left_line = int(std::lround(area->left() * dpr())) - 1;
        QVERIFY(qRed(image.pixel(left_line, mid_row)) < 30);
        QVERIFY(qRed(image.pixel(left_line - int(dpr()), mid_row)) > 200);
        QVERIFY(qRed(image.pixel(left_line + 1, mid_row)) > 200);

        // Every marker within a pixel of its place: blue circles on, red triangles off the line.
        const QList<QPointF> circles = patches(image, dpr(), blue);
        QCOMPARE(circles.size(), on.size());
        for (const QPointF& p : on)
            QVERIFY2(nearest(circles, map(p)) <= 1.0,
                     qPrintable(where(p) + " belongs at " + where(map(p))));
        const QList<QPointF> triangles = patches(image, dpr(), red);
        QCOMPARE(triangles.size(), off.size() + 1); // and the legend's
        for (const QPointF& p : off)
            QVERIFY2(nearest(triangles, map(p)) <= 1.0,
                     qPrintable(where(p) + " belongs at " + where(map(p))));
        QCOMPARE(plot_->plot_geometry().legend.text, off_line_legend);
        QVERIFY(nearest(triangles, plot_->plot_geometry().legend_mark) <= 1.0);

        // The line: from the first concentration's end to the last's, nothing of it elsewhere.
        const QPointF p0 = map(from), p1 = map(to);
        const QPointF along = (p1 - p0) / distance(p0, p1);
        double to_start = 1e9, to_end = 1e9;
        int line_pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!near_colour(image.pixel(x, y), orange))
                    continue;
                ++line_pixels;
                const QPointF c = centre_of({x, y}, dpr());
                const double t = QPointF::dotProduct(c - p0, along);
                const QPointF foot = p0 + t * along;
                QVERIFY2(distance(c, foot) <= plot_->plot_geometry().line_width / 2 + 0.75,
                         qPrintable("line at " + where(c)));
                QVERIFY2(t >= -1.0 && t <= distance(p0, p1) + 1.0,
                         qPrintable("line beyond its ends at " + where(c)));
                to_start = std::min(to_start, distance(c, p0));
                to_end = std::min(to_end, distance(c, p1));
            }
        }
        QVERIFY(line_pixels > distance(p0, p1) / 2);
        QVERIFY2(to_start <= 1.5 && to_end <= 1.5,
                 qPrintable(QString::number(to_start) + " " + QString::number(to_end)));

        // The box: its top-left corner at 2 % of the plot from its left and top, all of it and its
        // text inside the plot. (Inside the frame only the box and the triangles' borders are ink.)
        const QPointF corner(area->left() + 0.02 * area->width(),
                             area->top() + 0.02 * area->height());
        QRectF box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPointF c = centre_of({x, y}, dpr());
                if (is_ink(image.pixel(x, y)) && area->adjusted(1, 1, -1, -1).contains(c) &&
                    nearest({map(off[0])}, c) > plot_->plot_geometry().off_marker)
                    box |= QRectF(c - QPointF(0.5, 0.5) / dpr(), c + QPointF(0.5, 0.5) / dpr());
            }
        QVERIFY2(distance(box.topLeft(), corner) <= 1.0,
                 qPrintable(where(box.topLeft()) + " for " + where(corner)));
        QVERIFY(area->contains(box));
        QVERIFY(box.height() > QFontMetricsF(plot_->font()).height() * 2);
    }

    // For every range the fuzz target keeps, on both axes: labels on their ticks, whole, apart
    // from each other and from the titles; the standards at the range's ends where they belong.
    void labels_never_overlap_for_the_fuzz_corpus()
    {
        QVERIFY2(!qEnvironmentVariable("SPECTRO_AXIS_TICKS_CORPUS").isEmpty(),
                 "SPECTRO_AXIS_TICKS_CORPUS names no corpus folder");
        const auto ranges = corpus_ranges();
        QVERIFY(ranges.size() >= 10);
        for (const auto& [name, range] : ranges) {
            const auto [lo, hi] = range;
            const QPointF a(lo, lo), b(hi, hi);
            const PlotContent content = calibration(
                {a, b}, {}, a, b, QStringLiteral("A=1.000000C+0.000000\nR\u00B2=1.00000"));
            QCOMPARE(content.x_ticks.ticks, axis_ticks(lo, hi).ticks);
            const QImage image = render(content);
            const std::optional<QRectF> area = find_area(image, dpr());
            QVERIFY2(area, qPrintable(name));
            const Mapping map{*area, content.x_ticks, content.y_ticks};
            check_labels(image, map, name + QStringLiteral(": "));
            if (QTest::currentTestFailed())
                return;
            // The lower standard is clear of the box; the upper one may lie under it.
            QVERIFY2(nearest(patches(image, dpr(), blue), map(lo < hi ? a : b)) <= 1.0,
                     qPrintable(name));
        }
    }

    // A line too long for the plot is cut at its end, inside the plot; the box's tool tip has it
    // whole, then the details.
    void long_box_line_is_cut_inside_the_plot()
    {
        const QString slope = QStringLiteral("A=") + QString(160, QLatin1Char('9')) + "C+0.000000";
        PlotContent content = calibration({{1, 1}, {2, 2}, {3, 3}}, {}, {1, 1}, {3, 3},
                                          slope + QStringLiteral("\nR\u00B2=1.00000"));
        content.box_details = QStringLiteral("s(m)=0.000000");
        const QImage image = render(content);
        const std::optional<QRectF> area = find_area(image, dpr());
        QVERIFY(area);
        const PlotGeometry& g = plot_->plot_geometry();
        QCOMPARE(g.box_lines.size(), 2);
        QVERIFY(g.box_lines[0].text.endsWith(QChar(0x2026)));
        QVERIFY(slope.startsWith(g.box_lines[0].text.chopped(1)));
        QCOMPARE(g.box_lines[1].text, QStringLiteral("R\u00B2=1.00000"));
        QCOMPARE(g.box_tip, content.box_text + QStringLiteral("\ns(m)=0.000000"));
        QRectF drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPointF c = centre_of({x, y}, dpr());
                if (is_ink(image.pixel(x, y)) && area->adjusted(1, 1, -1, -1).contains(c))
                    drawn |= QRectF(c - QPointF(0.5, 0.5) / dpr(), c + QPointF(0.5, 0.5) / dpr());
            }
        QVERIFY(drawn.width() > 0.9 * area->width());
        QVERIFY2(area->contains(drawn), qPrintable(where(drawn.bottomRight())));

        // A short line fits whole: the tip has the details alone.
        content.box_text = QStringLiteral("A=1C+0\nR\u00B2=1");
        plot_->set_content(content);
        QCOMPARE(plot_->plot_geometry().box_tip, content.box_details);
        QCOMPARE(plot_->plot_geometry().box_lines[0].text, QStringLiteral("A=1C+0"));
    }

    // The box is white at 80 % opacity over whatever lies behind it.
    void box_is_white_at_80_percent()
    {
        QPalette dark = plot_->palette();
        dark.setColor(QPalette::Base, Qt::black);
        dark.setColor(QPalette::Text, Qt::white);
        plot_->setPalette(dark);
        const QImage image = render(
            calibration({{1, 1}, {2, 2}, {3, 3}}, {}, {1, 1}, {3, 3}, QStringLiteral("A=1C+0")));
        const QRectF box = plot_->plot_geometry().box;
        const QPoint inside = ((box.bottomRight() - QPointF(2.5, 2.5)) * dpr()).toPoint();
        const QRgb c = image.pixel(inside);
        QVERIFY2(near_colour(c, QColor(204, 204, 204), 20), qPrintable(QColor(c).name()));
        // The background follows the palette.
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::black));
    }

    // Hovering the box shows its tip; elsewhere none.
    void box_tip_shows_over_the_box()
    {
        PlotContent content =
            calibration({{1, 1}, {2, 2}, {3, 3}}, {}, {1, 1}, {3, 3}, QStringLiteral("A=1C+0"));
        content.box_details = QStringLiteral("s(m)=0.000000\nn=3");
        render(content);
        const QPoint over = plot_->plot_geometry().box.center().toPoint();
        QHelpEvent on_box(QEvent::ToolTip, over, plot_->mapToGlobal(over));
        QApplication::sendEvent(plot_.get(), &on_box);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), content.box_details);
        const QPoint away = plot_->plot_geometry().area.bottomRight().toPoint() - QPoint(5, 5);
        QHelpEvent off_box(QEvent::ToolTip, away, plot_->mapToGlobal(away));
        QApplication::sendEvent(plot_.get(), &off_box);
        QTRY_VERIFY(!QToolTip::isVisible());
    }
};

QTEST_MAIN(TestPlotWidget)
#include "test_plot_widget.moc"
