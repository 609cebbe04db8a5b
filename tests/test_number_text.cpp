// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/number_text.h"

#include "comma_locale.h"

#include <QTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace spectro;

namespace {
// Compares the text made from doubles with exact strings, for fixed decimals, the shortest form,
// exponent form by digit count or by decimal place, and a fixed form that gives way to an
// exponent. The _data slots supply the rows for the slots of the same name. Many rows sit on a
// rounding tie or beside one, where the stored binary value decides and not the decimal literal in
// the source. The last test repeats a few calls under a decimal-comma locale, which holds for the
// whole process until it is set back.
constexpr double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();
} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("voltage") << 2.5 << 4 << "2.5000";
        QTest::newRow("zero") << 0.0 << 4 << "0.0000";
        // The digits round to zero but the sign stays, so the text still tells that the value was
        // below zero.
        QTest::newRow("small negative keeps sign") << -0.00001 << 4 << "-0.0000";
        QTest::newRow("above tie") << 0.00005 << 4 << "0.0001"; // stored slightly above
        QTest::newRow("below tie") << 0.00035 << 4 << "0.0003"; // stored slightly below
        // 0.03125 is 1/32 and stored exactly, so this is a true tie: the 2 is even and stays. In
        // the next row 0.09375 is 3/32, and the odd 7 goes up to 8.
        QTest::newRow("exact tie to even") << 0.03125 << 4 << "0.0312";
        QTest::newRow("exact tie to even, up") << 0.09375 << 4 << "0.0938";
        QTest::newRow("slope") << 0.2 << 6 << "0.200000";
        QTest::newRow("r2") << 1.0 << 5 << "1.00000";
        QTest::newRow("large") << 1e20 << 4 << "100000000000000000000.0000";
        QTest::newRow("nan") << qnan << 4 << "nan";
        // Unlike infinity, a NaN loses its sign in the text.
        QTest::newRow("negative nan") << -qnan << 4 << "nan";
        QTest::newRow("inf") << inf << 4 << "inf";
        QTest::newRow("-inf") << -inf << 4 << "-inf";
    }
    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(format_fixed(value, decimals), text);
    }

    void largest_double_in_full()
    {
        const QString text = format_fixed(std::numeric_limits<double>::max(), 4);
        QVERIFY(text.startsWith(QLatin1String("17976931348623157")));
        QVERIFY(text.endsWith(QLatin1String(".0000")));
        // 309 digits before the point, then the point and four decimals.
        QCOMPARE(text.size(), 309 + 5);
    }

    void shortest_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number still gets ".0" in fixed form; the exponent form below has no such
        // ending, as in "1e+16".
        QTest::newRow("whole") << 2.0 << "2.0";
        QTest::newRow("no trailing zeros") << 0.12 << "0.12";
        QTest::newRow("1e-4 stays fixed") << 0.0001 << "0.0001";
        // Fixed form holds from 1e-4 up to, but not including, 1e16. Outside that the exponent is
        // used, with a sign and at least two digits.
        QTest::newRow("below 1e-4") << 0.00001 << "1e-05";
        QTest::newRow("digits below 1e-4") << 0.000012345 << "1.2345e-05";
        QTest::newRow("1e15 stays fixed") << 1e15 << "1000000000000000.0";
        QTest::newRow("1e16") << 1e16 << "1e+16";
        QTest::newRow("digits at 1e16") << 1.5e16 << "1.5e+16";
        QTest::newRow("three-digit exponent") << 1e100 << "1e+100";
        // The stored value is about 4.94e-324, but the single digit 5 is enough to read back the
        // same double.
        QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min() << "5e-324";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        // The sum is not the double nearest to 0.3, so it takes 17 digits to tell the two apart.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("fraction") << 12345.678 << "12345.678";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("inf") << inf << "inf";
        QTest::newRow("-inf") << -inf << "-inf";
        QTest::newRow("nan") << qnan << "nan";
    }
    void shortest()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(format_shortest(value), text);
    }

    void rounded_cell_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("stored below the tie") << 0.00035 << "0.0003";
        QTest::newRow("exact tie to even") << 0.03125 << "0.0312";
        QTest::newRow("rounds up") << 0.60205999 << "0.6021";
        // Rounding gives negative zero, and the shortest form keeps its sign.
        QTest::newRow("small negative") << -0.00001 << "-0.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("short") << 0.12 << "0.12";
        // 1.99999 rounds to 2, and the shortest form then drops the zeros that format_fixed would
        // show as "2.0000".
        QTest::newRow("whole") << 1.99999 << "2.0";
        QTest::newRow("large") << 123456789.123456 << "123456789.1235";
        QTest::newRow("inf") << inf << "inf";
    }
    void rounded_cell()
    {
        QFETCH(double, value);
        QFETCH(QString, cell);
        // Two steps: the value is rounded to four decimals as a double, then written in its
        // shortest form, so a cell has at most four decimals here.
        QCOMPARE(format_shortest(round_to_decimals(value, 4)), cell);
    }

    void exponent_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("significant");
        QTest::addColumn<QString>("text");
        // The count includes the digit before the point, so 5 gives four decimals.
        QTest::newRow("five digits") << 2.9047e-05 << 5 << "2.9047e-05";
        QTest::newRow("rounds from the binary value") << 0.00035 << 1 << "3e-04"; // 3.4999...e-04
        QTest::newRow("exact tie to even") << 0.03125 << 3 << "3.12e-02";
        // 9.99996 rounds to 10.000 at five digits, so the mantissa becomes 1.0000 and the exponent
        // goes up from -05 to -04.
        QTest::newRow("carries into the exponent") << 9.99996e-05 << 5 << "1.0000e-04";
        QTest::newRow("exponent zero") << 1.0 << 5 << "1.0000e+00";
        QTest::newRow("negative") << -1.739495e-10 << 7 << "-1.739495e-10";
        QTest::newRow("three-digit exponent") << 1e100 << 3 << "1.00e+100";
        QTest::newRow("largest") << -std::numeric_limits<double>::max() << 7 << "-1.797693e+308";
        QTest::newRow("smallest subnormal")
            << std::numeric_limits<double>::denorm_min() << 5 << "4.9407e-324";
        QTest::newRow("zero") << 0.0 << 5 << "0.0000e+00";
        QTest::newRow("negative zero") << -0.0 << 2 << "-0.0e+00";
        QTest::newRow("inf") << -inf << 5 << "-inf";
        QTest::newRow("nan") << qnan << 5 << "nan";
    }
    void exponent()
    {
        QFETCH(double, value);
        QFETCH(int, significant);
        QFETCH(QString, text);
        QCOMPARE(format_exponent(value, significant), text);
    }

    // Rounded at a decimal place, as an uncertainty asks; between 5 (here) and 17 digits.
    void exponent_at_place_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("text");
        // The place is a power of ten: from 1e-5, the leading digit, down to 1e-11 makes seven
        // digits.
        QTest::newRow("down to 1e-11") << 2.9047123e-05 << -11 << "2.904712e-05";
        // Down to 1e-8 would be four digits, so the minimum of five applies.
        QTest::newRow("at least five digits") << 2.9047123e-05 << -8 << "2.9047e-05";
        // Five digits reach 1e-9, but rounding carries to 1e-4, from where the same place needs
        // six.
        QTest::newRow("carry adds a digit") << 9.99996e-05 << -9 << "1.00000e-04";
        QTest::newRow("negative") << -123.456789 << -5 << "-1.2345679e+02";
        QTest::newRow("large") << 123456.789 << -6 << "1.23456789000e+05";
        // Down to 1e-20 would be 26 digits; the limit of 17 is enough to identify any double.
        QTest::newRow("at most 17 digits") << 123456.789 << -20 << "1.2345678900000000e+05";
        // No digit is left at 1e-7, so the value itself is shown with the minimum of digits
        // instead of a false zero.
        QTest::newRow("rounds to zero at the place") << 1e-12 << -7 << "1.0000e-12";
        QTest::newRow("zero") << 0.0 << -7 << "0.0000e+00";
        QTest::newRow("subnormal") << 2.5e-320 << -325 << "2.49997e-320"; // 2.4999721...e-320
        QTest::newRow("largest") << std::numeric_limits<double>::max() << -400
                                 << "1.7976931348623157e+308";
        QTest::newRow("below the lowest place")
            << 2.9047123e-05 << -1000 << "2.9047123000000001e-05";
    }
    void exponent_at_place()
    {
        QFETCH(double, value);
        QFETCH(int, place);
        QFETCH(QString, text);
        QCOMPARE(format_exponent_at(value, place, 5), text);
    }

    // Only a nonzero value that would read as zero changes its form.
    void nonzero_data()
    {
        // The neighbouring double towards zero lies just under the tie, so the two rows a single
        // step apart fall on different sides: one reads 0.0001, the other would read 0.0000.
        const double below_tie = std::nextafter(0.00005, 0.0); // 0.00005 itself is stored above
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << 2.5 << "2.5000";
        QTest::newRow("one digit shows") << 0.00012 << "0.0001";
        QTest::newRow("rounds up to 0.0001") << 0.00005 << "0.0001";
        QTest::newRow("just below, reads zero") << below_tie << "5.0000e-05";
        QTest::newRow("negative, rounds to -0.0001") << -0.00005 << "-0.0001";
        QTest::newRow("negative, reads -0.0000") << -below_tie << "-5.0000e-05";
        QTest::newRow("mol/L") << 2.9047e-05 << "2.9047e-05";
        QTest::newRow("subnormal") << -std::numeric_limits<double>::denorm_min() << "-4.9407e-324";
        QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << "2.2251e-308";
        // A true zero, of either sign, keeps the fixed form: here the zeros are the value and hide
        // nothing.
        QTest::newRow("zero") << 0.0 << "0.0000";
        QTest::newRow("negative zero") << -0.0 << "-0.0000";
        // The expected text comes from format_fixed because it is 314 characters long.
        QTest::newRow("largest") << std::numeric_limits<double>::max()
                                 << format_fixed(std::numeric_limits<double>::max(), 4);
        QTest::newRow("inf") << inf << "inf";
        QTest::newRow("nan") << qnan << "nan";
    }
    void nonzero()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // Four decimals in fixed form, five significant digits when the exponent form takes over.
        QCOMPARE(format_nonzero(value, 4, 5), text);
    }

    void decimal_point_under_comma_locale()
    {
        if (!std::setlocale(LC_ALL, comma_locale))
            QFAIL("the decimal-comma locale is not found (on Linux the build makes it)");
        QCOMPARE(QString::asprintf("%.1f", 2.5), QStringLiteral("2.5")); // Qt's own: unaffected
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 2.5);
        QCOMPARE(QString::fromLatin1(buf), QStringLiteral("2,5")); // the C library: affected
        QCOMPARE(format_fixed(2.5, 4), QStringLiteral("2.5000"));
        QCOMPARE(format_shortest(1234.5), QStringLiteral("1234.5"));
        QCOMPARE(round_to_decimals(0.12345, 4), 0.1235);
        QCOMPARE(format_exponent(2.9047e-05, 5), QStringLiteral("2.9047e-05"));
        QCOMPARE(format_exponent_at(2.9047123e-05, -11, 5), QStringLiteral("2.904712e-05"));
        // The locale belongs to the whole process, so the decimal point is brought back for
        // whatever runs next.
        std::setlocale(LC_ALL, "C");
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNumberText)
#include "test_number_text.moc"
