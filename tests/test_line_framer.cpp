// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/line_framer.h"

#include <QTest>

#include <string>
#include <vector>

using namespace spectro;
using namespace std::chrono_literals;

namespace {

using Time = LineFramer::Clock::time_point;
// The clock's epoch serves as the start of each test. Times are passed in as arguments, so no test
// sleeps and only the distance from this point matters.
const Time t0{};

// Holds a pointer, so copies of the functor append to the same vector. Each view is copied into a
// string of its own, so the result does not depend on how long the bytes behind the view stay in
// place.
struct Collect {
    std::vector<std::string>* lines;
    void operator()(std::string_view line) const { lines->emplace_back(line); }
};

// The chunk must be greater than zero, or the loop would not advance. substr shortens the last
// piece: 8 bytes in chunks of 7 arrive as 7 and 1. An unfinished tail is discarded with the
// framer.
std::vector<std::string> frame_in_chunks(const std::string& bytes, std::size_t chunk)
{
    LineFramer framer;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < bytes.size(); i += chunk)
        framer.feed(std::string_view(bytes).substr(i, chunk), t0, Collect{&lines});
    return lines;
}

} // namespace

class TestLineFramer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_whatever_the_chunking_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF") << QByteArray("1.0\n2.0\n") << QStringList{"1.0", "2.0"};
        // Lines end at the line feed alone, so the CR before it is still part of the delivered
        // line.
        QTest::newRow("CR LF keeps CR for stripping")
            << QByteArray("1.0\r\n2.0\r\n") << QStringList{"1.0\r", "2.0\r"};
        QTest::newRow("empty lines") << QByteArray("\n\n3\n") << QStringList{"", "", "3"};
        QTest::newRow("unfinished line waits") << QByteArray("1\n2") << QStringList{"1"};
        // The cap is inclusive and does not count the line feed: exactly max_line_bytes sevens
        // still make a line.
        QString at_cap(LineFramer::max_line_bytes, QLatin1Char('7'));
        QTest::newRow("line at the cap")
            << (at_cap.toLatin1() + "\n4\n") << QStringList{at_cap, "4"};
        // One byte over the cap loses the whole line instead of delivering its beginning. The "4"
        // after it shows that framing resumes at the next line.
        QTest::newRow("over-long line dropped up to its line feed")
            << (QByteArray(LineFramer::max_line_bytes + 1, '7') + "\n4\n") << QStringList{"4"};
        QTest::newRow("much longer line")
            << ("1\n" + QByteArray(100000, 'x') + "\n5\n") << QStringList{"1", "5"};
    }
    void lines_whatever_the_chunking()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        std::vector<std::string> expected;
        for (const QString& l : lines)
            expected.push_back(l.toStdString());
        // Size 1 splits at every possible place, CR from LF included; the last size hands over all
        // the bytes in one call.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{300},
                                  static_cast<std::size_t>(bytes.size())}) {
            const auto got = frame_in_chunks(bytes.toStdString(), chunk);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("chunk %1").arg(chunk)));
        }
    }

    void flood_without_line_feed_keeps_memory_bounded()
    {
        LineFramer framer;
        std::vector<std::string> lines;
        const std::string junk(4096, 'z');
        for (int i = 0; i < 1000; ++i) {
            framer.feed(junk, t0, Collect{&lines});
            QVERIFY(framer.pending_bytes() <= LineFramer::max_line_bytes);
        }
        QVERIFY(lines.empty());
        // "tail" still belongs to the over-long line and goes with it; the line feed ends the
        // dropping, so "2.5" is the first line out.
        framer.feed("tail\n2.5\n", t0, Collect{&lines});
        QCOMPARE(lines, std::vector<std::string>{"2.5"});
    }

    void timeout_cuts_a_line_in_two()
    {
        LineFramer framer;
        std::vector<std::string> lines;
        framer.feed("1.2", t0, Collect{&lines});
        QCOMPARE(framer.deadline(), std::optional<Time>(t0 + LineFramer::line_timeout));
        framer.expire(t0 + 999ms, Collect{&lines});
        QVERIFY(lines.empty());
        framer.expire(t0 + 1000ms, Collect{&lines});
        QCOMPARE(lines, std::vector<std::string>{"1.2"});
        QVERIFY(!framer.deadline());
        // The cut is final: bytes that come later are not joined to "1.2" but make a line of their
        // own.
        framer.feed("34\n", t0 + 1500ms, Collect{&lines});
        QCOMPARE(lines, (std::vector<std::string>{"1.2", "34"}));
    }

    // The limit of 1000 ms runs from "1" at t0. If "2" at 600 ms restarted it, the line would last
    // until 1600 ms and "3" would join it as "123". No expire call is made here, so feed itself
    // has to end the line that is out of time.
    void timeout_counts_from_first_byte_of_line()
    {
        LineFramer framer;
        std::vector<std::string> lines;
        framer.feed("1", t0, Collect{&lines});
        framer.feed("2", t0 + 600ms, Collect{&lines});
        // Bytes arriving after the line's time is up start a new line.
        framer.feed("3\n", t0 + 1200ms, Collect{&lines});
        QCOMPARE(lines, (std::vector<std::string>{"12", "3"}));
    }

    // The timeout must also end the state of dropping bytes. Otherwise "2.5" would count as more
    // of the over-long line and be lost up to its line feed.
    void timeout_ends_a_dropped_line()
    {
        LineFramer framer;
        std::vector<std::string> lines;
        framer.feed(std::string(1000, 'x'), t0, Collect{&lines});
        framer.expire(t0 + 1000ms, Collect{&lines});
        QVERIFY(lines.empty()); // the over-long part is never a line
        framer.feed("2.5\n", t0 + 1001ms, Collect{&lines});
        QCOMPARE(lines, std::vector<std::string>{"2.5"});
    }

    // A completed line leaves no deadline behind, so a later expire must not deliver an empty
    // line.
    void nothing_pending_nothing_expires()
    {
        LineFramer framer;
        std::vector<std::string> lines;
        framer.feed("1\n", t0, Collect{&lines});
        framer.expire(t0 + 10s, Collect{&lines});
        QCOMPARE(lines, std::vector<std::string>{"1"});
        QVERIFY(!framer.deadline());
    }
};

QTEST_GUILESS_MAIN(TestLineFramer)
#include "test_line_framer.moc"
