// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/number_syntax.h"

#include "comma_locale.h"

#include <QTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

using namespace spectro;

namespace {

// Runs the number parser, the UTF-8 check and the device line parser over tables of byte strings.
// A slot whose name ends in _data fills the table that Qt Test feeds, row by row, to the slot of
// the same name without the suffix. Columns are fetched by variable name and type, so a column and
// its fetch must change together. Texts reach the parsers as a view with an explicit length, so a
// zero byte can lie inside one. The locale test has no table and changes process-wide state.
constexpr double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();

// Exact equality, because QCOMPARE on doubles accepts a small relative difference and would let a
// wrongly rounded last digit pass.
bool same(double a, double b)
{
    // A NaN is unequal even to itself, so both sides are tested for it. The sign bit counts, the
    // payload does not.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    // 0.0 == -0.0 holds, so without the sign bits "-0" could parse to plain zero unnoticed.
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

class TestNumberSyntax : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accepted_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QByteArray("5") << 5.0;
        QTest::newRow("decimal") << QByteArray("2.5") << 2.5;
        QTest::newRow("trailing point") << QByteArray("5.") << 5.0;
        QTest::newRow("leading point") << QByteArray(".5") << 0.5;
        QTest::newRow("plus sign") << QByteArray("+1.25") << 1.25;
        QTest::newRow("minus sign") << QByteArray("-3.75") << -3.75;
        QTest::newRow("negative zero") << QByteArray("-0") << -0.0;
        QTest::newRow("exponent") << QByteArray("1e-3") << 0.001;
        QTest::newRow("exponent upper, plus") << QByteArray("2.5E+2") << 250.0;
        QTest::newRow("point then exponent") << QByteArray("5.e1") << 50.0;
        // An underscore may stand between two digits, before the point, after it or in the
        // exponent. The refused table has the doubled, leading and trailing ones.
        QTest::newRow("underscores") << QByteArray("1_000.000_5") << 1000.0005;
        QTest::newRow("underscore in exponent") << QByteArray("1e1_0") << 1e10;
        QTest::newRow("blanks around") << QByteArray("  \t2.5 \r") << 2.5;
        // The literal is split before the 7 because a hex escape takes every hex digit that
        // follows, so the digit would join the last byte.
        QTest::newRow("unicode blanks around") << QByteArray("\xC2\xA0\xE2\x80\x83"
                                                             "7\xE3\x80\x80\x1f")
                                               << 7.0;
        QTest::newRow("inf") << QByteArray("inf") << inf;
        QTest::newRow("-Infinity") << QByteArray("-Infinity") << -inf;
        QTest::newRow("iNfInItY") << QByteArray("+iNfInItY") << inf;
        QTest::newRow("nan") << QByteArray("nan") << qnan;
        QTest::newRow("NaN") << QByteArray("NaN") << qnan;
        QTest::newRow("-nan keeps its sign") << QByteArray("-nan") << -qnan;
        // A number too large for a double is accepted as infinity with its sign, not refused.
        QTest::newRow("overflow") << QByteArray("1e400") << inf;
        QTest::newRow("negative overflow") << QByteArray("-1.8e308") << -inf;
        // The largest double is about 1.7976931348623157e308 and the rounding limit lies near
        // 1.7976931348623158e308, so this text is past it and the next row is not.
        QTest::newRow("just above max rounds to inf")
            << QByteArray("1.7976931348623159e308") << inf;
        QTest::newRow("max") << QByteArray("1.7976931348623157e308")
                             << std::numeric_limits<double>::max();
        // The exponent itself does not fit in 64 bits, so reading it must not wrap round to a
        // small or negative one.
        QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999") << inf;
        QTest::newRow("long mantissa overflow") << QByteArray(400, '9') << inf;
        QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;
        QTest::newRow("negative underflow") << QByteArray("-1e-400") << -0.0;
        // The value is 1e-326, less than half the smallest subnormal (about 4.9e-324), though an
        // exponent of -320 alone would still be in range.
        QTest::newRow("underflow in fraction") << QByteArray("0.000001e-320") << 0.0;
        QTest::newRow("subnormal")
            << QByteArray("4.9406564584124654e-324") << std::numeric_limits<double>::denorm_min();
        // A zero mantissa wins over the exponent: the result is 0, not infinity.
        QTest::newRow("zero, huge exponent") << QByteArray("0e99999") << 0.0;
        QTest::newRow("correctly rounded") << QByteArray("0.1") << 0.1;
        QTest::newRow("many digits")
            << QByteArray("3.14159265358979323846264338327950288419716939937510") << M_PI;
    }
    void accepted()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        const auto parsed = parse_number(std::string_view(text.constData(), text.size()));
        // On failure QVERIFY2 leaves the function, so the empty optional is not dereferenced
        // below.
        QVERIFY2(parsed.has_value(), text.constData());
        QVERIFY2(same(*parsed, value), qPrintable(QString::number(*parsed, 'g', 17)));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Each text is also its row's name. QByteArray(t) stops at the first zero byte, so the
        // text with one inside needs its own row after the loop.
        for (const char* t : {"",
                              "   ",
                              "abc",
                              "1,5",
                              "0x10",
                              "1__0",
                              "_1",
                              "1_",
                              "1_.5",
                              "1._5",
                              "1e",
                              "1e+",
                              "e5",
                              ".",
                              "+",
                              "-",
                              "+-1",
                              "--1",
                              "1.2.3",
                              "1 2",
                              "5 V",
                              "2.5V",
                              "infinit",
                              "infx",
                              "nana",
                              "in f",
                              "nan(1)",
                              "1e1.5",
                              "1e_1",
                              "1d5",
                              "\xD9\xA3",
                              "\xEF\xBC\x95" /* fullwidth five */,
                              "1\xE2\x80\x8B" /* zero-width space */})
            QTest::newRow(t) << QByteArray(t);
        // The split keeps \0 from taking the 2 as an octal digit, and the length 3 keeps what
        // follows the zero byte. A parser that stopped there would read 1.
        QTest::newRow("nul inside") << QByteArray("1\0"
                                                  "2",
                                                  3);
    }
    void refused()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!parse_number(std::string_view(text.constData(), text.size())));
    }

    void independent_of_c_locale()
    {
        // Under a decimal-comma locale strtod reads "2.5" as 2; the parser must not care.
        const char* old = std::setlocale(LC_ALL, nullptr);
        // Copied, since a later setlocale call may overwrite the string that the pointer refers
        // to.
        const std::string saved = old ? old : "C";
        if (!std::setlocale(LC_ALL, comma_locale))
            QFAIL("the decimal-comma locale is not found (on Linux the build makes it)");
        // Shows that the comma locale is really in force; otherwise the checks below would prove
        // nothing.
        QCOMPARE(std::strtod("2.5", nullptr), 2.0);
        QCOMPARE(parse_number("2.5"), std::optional<double>(2.5));
        QVERIFY(!parse_number("2,5"));
        std::setlocale(LC_ALL, saved.c_str());
    }

    void utf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("1.25") << true;
        QTest::newRow("two bytes") << QByteArray("\xC2\xB2") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::newRow("max code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::newRow("lone continuation") << QByteArray("\x80") << false;
        // This and the next row spell the slash, 0x2F, in two and three bytes; UTF-8 allows only
        // the shortest form.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        // One past the highest code point, U+10FFFF, which the valid row above encodes.
        QTest::newRow("above max") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("truncated") << QByteArray("1\xE2\x82") << false;
        QTest::newRow("ff") << QByteArray("\xFF") << false;
    }
    void utf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(is_valid_utf8(std::string_view(bytes.constData(), bytes.size())), valid);
    }

    void device_lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("number");
        QTest::newRow("with CR") << QByteArray("2.5000\r") << true;
        QTest::newRow("plain") << QByteArray("2.5000") << true;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("blanks") << QByteArray(" \t\r") << false;
        QTest::newRow("letters") << QByteArray("hello") << false;
        // A bad byte refuses the whole line, rather than giving the 2.5 before it.
        QTest::newRow("not utf-8 around a number") << QByteArray("2.5\xFF") << false;
    }
    void device_lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, number);
        const auto v = parse_line(std::string_view(line.constData(), line.size()));
        QCOMPARE(v.has_value(), number);
        // The table has no column for the value, so a row marked true must hold 2.5.
        if (number)
            QCOMPARE(*v, 2.5);
    }
};

QTEST_GUILESS_MAIN(TestNumberSyntax)
#include "test_number_syntax.moc"
