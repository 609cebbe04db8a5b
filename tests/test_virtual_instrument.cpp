// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument ends, and takes its port's link with it, on Ctrl-C, on SIGTERM and when
// the program it was told to follow ends, while its input stays open as a terminal's does.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

class TestVirtualInstrument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ends_data()
    {
        QTest::addColumn<int>("signal"); // sent to it; 0: the program it follows ends instead
        QTest::newRow("Ctrl-C") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("the program it follows ends") << 0;
    }
    void ends()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("port"));
        QStringList arguments{QStringLiteral("--link"), link};
        QProcess followed;
        if (signal == 0) {
            followed.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(followed.waitForStarted());
            arguments << QStringLiteral("--exit-with") << QString::number(followed.processId());
        }
        QProcess instrument;
        instrument.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        instrument.start(QStringLiteral(SPECTRO_VIRTUAL_INSTRUMENT), arguments);
        QVERIFY(instrument.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);
        QTest::qWait(300); // its reader thread waits on the input by now

        if (signal == 0) {
            followed.kill();
            QVERIFY(followed.waitForFinished());
        } else {
            QCOMPARE(::kill(pid_t(instrument.processId()), signal), 0);
        }
        const bool ended = instrument.waitForFinished(10000);
        if (!ended) {
            instrument.kill();
            instrument.waitForFinished();
        }
        QVERIFY2(ended, "still running 10 s later");
        QCOMPARE(instrument.exitStatus(), QProcess::NormalExit);
        QCOMPARE(instrument.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestVirtualInstrument)
#include "test_virtual_instrument.moc"
