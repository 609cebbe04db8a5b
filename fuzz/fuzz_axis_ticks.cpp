// Takes two doubles from the input's bit patterns as a data range and checks the plot's axis for
// it: a finite range of positive width holding both ends, 2 to 12 ticks inside it, exactly as
// the chart computes them, and labels that differ from their neighbours and name their ticks,
// always with a decimal point (the C locale is set to one with a decimal comma where it exists).
//
// Input: 16 bytes, the two doubles' bit patterns; shorter inputs are padded with zeros. Ranges
// with an end that is not finite are skipped.
#include "acquisition/number_syntax.h"
#include "calibration/axis_ticks.h"

#include <QByteArray>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void check(bool ok, const char* what, double lo, double hi)
{
    if (ok)
        return;
    std::fprintf(stderr, "axis for [%.17g, %.17g]: %s\n", lo, hi, what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    unsigned char bytes[16] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    double lo = 0.0;
    double hi = 0.0;
    std::memcpy(&lo, bytes, 8);
    std::memcpy(&hi, bytes + 8, 8);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return 0;

    using namespace spectro;
    const AxisTicks t = axis_ticks(lo, hi);
    check(std::isfinite(t.lo) && std::isfinite(t.hi) && t.lo < t.hi, "range", lo, hi);
    check(std::isfinite(t.interval) && t.interval > 0.0, "interval", lo, hi);
    for (double v : {lo, hi}) {
        const double on_axis = to_axis_units(v, t);
        check(t.lo <= on_axis && on_axis <= t.hi, "a data value outside the range", lo, hi);
    }

    const std::vector<double> ticks = chart_tick_values(t.lo, t.hi, t.first, t.interval, 64);
    check(static_cast<int>(ticks.size()) == t.count, "tick count", lo, hi);
    check(t.count >= 2 && t.count <= 12, "2 to 12 ticks", lo, hi);
    check(ticks.front() == t.first, "first tick", lo, hi);
    check(t.lo <= ticks.front() && ticks.back() <= t.hi, "ticks inside the range", lo, hi);

    const QStringList labels = tick_labels(t);
    check(labels.size() == t.count, "one label a tick", lo, hi);
    const QString format = label_format(t);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString& label = labels[i];
        check(!label.contains(QLatin1Char(',')), "decimal comma", lo, hi);
        check(label.size() <= 24, "label too long", lo, hi);
        check(label == QString::asprintf(format.toLatin1().constData(), ticks[i]),
              "label differs from the chart's format", lo, hi);
        if (i > 0)
            check(label != labels[i - 1], "equal neighbouring labels", lo, hi);
        const qsizetype e = t.scientific ? label.lastIndexOf(QLatin1Char('e')) : label.size();
        const QByteArray mantissa = label.left(e).toLatin1();
        const auto value =
            parse_number(std::string_view(mantissa.constData(), std::size_t(mantissa.size())));
        check(value && std::abs(*value - ticks[i]) <= 0.01 * t.interval, "label names its tick", lo,
              hi);
    }
    return 0;
}
