// SPDX-License-Identifier: GPL-3.0-or-later
// The installed udev rule, run on simulated USB serial devices: it must cover the instrument's
// boards and nothing else of the same chip vendors.
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <fnmatch.h>

#include <optional>

namespace {

// One device of an event's chain: the device itself first, then its parents.
struct Device {
    // Compared by SUBSYSTEM keys, for the first device of the chain only.
    QString subsystem;
    // Empty for a tty, and then no DEVTYPE variable is set for the event.
    QString devtype;
    // A name that is absent differs from one with an empty value: a key on an absent attribute
    // fails, even with !=.
    QHash<QString, QString> attributes;
};

// The chain must hold at least one device, since the evaluator takes its front without checking.
struct Event {
    QString action;
    QList<Device> chain;
};

// What the rules leave behind: the variables, DEVTYPE included, and the tags in the order they
// were added, with duplicates kept.
struct Outcome {
    QHash<QString, QString> env;
    QStringList tags;
};

// One term of a rule. ATTRS{idVendor}=="1a86" gives the name ATTRS, the attribute idVendor, the
// operator == and the value 1a86; the attribute is empty when there are no braces.
struct Key {
    QString name;
    QString attribute;
    QString op;
    QString value;
};
using Rule = QList<Key>;

// The part of the udev rule language the rule uses. Anything else is refused, so that a rule
// that gains a key this evaluator does not know fails the test instead of passing unread.
std::optional<QList<Rule>> parse_rules(const QString& text, QString* error)
{
    // KEY{attribute} op "value", then a comma or the end (no raw string: moc misreads it).
    static const QRegularExpression key_re(
        "^\\s*([A-Z_]+)(?:\\{([^}]*)\\})?\\s*(==|!=|\\+=|:=|=)\\s*\"([^\"]*)\"\\s*(?:,|$)");
    // Names allowed with == or !=. A name added here also needs a branch in rule_matches(), which
    // treats whatever it does not recognise as ATTRS.
    static const QStringList matches{"ACTION", "SUBSYSTEM", "ENV", "ATTR", "ATTRS"};
    // Names allowed with the assigning operators. ENV is in both lists, so its operator decides
    // whether it tests or sets.
    static const QStringList assigns{"ENV", "TAG", "GOTO", "LABEL"};
    QList<Rule> rules;
    QString joined = text;
    // Continued lines are joined before the split, so a rule spread over several lines is read as
    // one.
    joined.replace(QStringLiteral("\\\n"), QString());
    for (const QString& raw : joined.split(u'\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        Rule rule;
        while (!line.isEmpty()) {
            // The pattern is anchored at the start and takes one key with its comma, so each turn
            // shortens the line. Two keys with no comma between them do not match, and the text is
            // refused.
            const auto m = key_re.match(line);
            if (!m.hasMatch()) {
                *error = QStringLiteral("cannot read: ") + line;
                return std::nullopt;
            }
            Key key{m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
            const bool is_match = key.op == u"==" || key.op == u"!=";
            // The operator picks the list, so a TAG that is compared or an ATTRS that is assigned
            // is refused as well as an unknown name.
            if (!(is_match ? matches : assigns).contains(key.name)) {
                *error = QStringLiteral("key not understood: ") + m.captured(0);
                return std::nullopt;
            }
            rule.append(key);
            line = line.mid(m.capturedLength()).trimmed();
        }
        // Blank lines were skipped, so a rule has at least one key here; run_rules() relies on
        // that when it looks at the front key.
        rules.append(rule);
    }
    return rules;
}

// udev's patterns: shell globs, alternatives separated by '|'.
bool pattern_matches(const QString& pattern, const QString& value)
{
    // Kept in a variable so that the pointer handed to fnmatch() stays valid through the loop.
    const QByteArray v = value.toUtf8();
    // fnmatch() returns 0 on a match and compares the whole value: 752 does not match 7523, but
    // 75* does.
    for (const QString& alternative : pattern.split(u'|'))
        if (fnmatch(alternative.toUtf8().constData(), v.constData(), 0) == 0)
            return true;
    return false;
}

bool key_holds(const Key& key, const QString& value)
{
    // Comparing the two booleans handles both operators. For SUBSYSTEM!="usb" on a tty the pattern
    // does not match and the operator is not ==, so false == false makes the key hold.
    return pattern_matches(key.value, value) == (key.op == u"==");
}

// All match keys must hold together; assignments are passed over, so a rule made only of
// assignments applies to every event.
bool rule_matches(const Rule& rule, const Event& event, const QHash<QString, QString>& env)
{
    QList<Key> attrs_keys;
    for (const Key& key : rule) {
        if (key.op != u"==" && key.op != u"!=")
            continue;
        // All keys but ATTRS look at the event's own device. An ENV variable that is not set
        // counts as an empty string.
        const Device& self = event.chain.front();
        bool holds = true;
        if (key.name == u"ACTION")
            holds = key_holds(key, event.action);
        else if (key.name == u"SUBSYSTEM")
            holds = key_holds(key, self.subsystem);
        else if (key.name == u"ENV")
            holds = key_holds(key, env.value(key.attribute));
        else if (key.name == u"ATTR")
            holds = self.attributes.contains(key.attribute) &&
                    key_holds(key, self.attributes.value(key.attribute));
        else
            attrs_keys.append(key);
        if (!holds)
            return false;
    }
    if (attrs_keys.isEmpty())
        return true;
    // Every ATTRS key of a rule must hold on one and the same device of the chain.
    for (const Device& device : event.chain) {
        // With idVendor on the USB device and bInterfaceNumber on the interface, neither device
        // has both attributes, so such a pair of keys fails.
        bool all = true;
        for (const Key& key : attrs_keys)
            all = all && device.attributes.contains(key.attribute) &&
                  key_holds(key, device.attributes.value(key.attribute));
        if (all)
            return true;
    }
    return false;
}

// Rules run from top to bottom and share one set of variables, so a rule can test what an earlier
// one set. The result is empty only when a GOTO finds no label.
std::optional<Outcome> run_rules(const QList<Rule>& rules, const Event& event, QString* error)
{
    Outcome out;
    if (!event.chain.front().devtype.isEmpty())
        out.env.insert(QStringLiteral("DEVTYPE"), event.chain.front().devtype);
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        // A rule that begins with LABEL is only a place to jump to and does nothing itself.
        if (rule.front().name == u"LABEL" || !rule_matches(rule, event, out.env))
            continue;
        // The jump is made after the whole rule has been applied, so assignments written after the
        // GOTO still count.
        QString go_to;
        for (const Key& key : rule) {
            // The operator is checked again because an ENV test must not be stored as a value.
            if (key.name == u"ENV" && key.op != u"==" && key.op != u"!=")
                out.env.insert(key.attribute, key.value);
            else if (key.name == u"TAG" && key.op == u"+=")
                out.tags.append(key.value);
            else if (key.name == u"TAG")
                out.tags = QStringList{key.value};
            else if (key.name == u"GOTO")
                go_to = key.value;
        }
        if (go_to.isEmpty())
            continue;
        // The search starts after the current rule and only goes forward, so a jump cannot loop.
        qsizetype label = i + 1;
        while (label < rules.size() &&
               !(rules[label].front().name == u"LABEL" && rules[label].front().value == go_to))
            ++label;
        if (label == rules.size()) {
            *error = QStringLiteral("GOTO without a LABEL after it: ") + go_to;
            return std::nullopt;
        }
        // The loop's ++i then moves past the label. With GOTO, TAG and LABEL as rules 0, 1 and 2,
        // i becomes 2, then 3, and the TAG rule is never run.
        i = label;
    }
    return out;
}

Device usb_device(const QString& vendor, const QString& product)
{
    return {QStringLiteral("usb"),
            QStringLiteral("usb_device"),
            {{QStringLiteral("idVendor"), vendor}, {QStringLiteral("idProduct"), product}}};
}

// A serial port as the kernel shows it: the tty, the USB interface, the USB device.
Event tty_event(const QString& vendor, const QString& product,
                const QString& action = QStringLiteral("add"))
{
    // The vendor and product ids sit on the last device of the chain, so for a port they are found
    // only through ATTRS.
    return {action,
            {{QStringLiteral("tty"), QString(), {{QStringLiteral("dev"), QStringLiteral("188:0")}}},
             {QStringLiteral("usb"),
              QStringLiteral("usb_interface"),
              {{QStringLiteral("bInterfaceNumber"), QStringLiteral("00")}}},
             usb_device(vendor, product)}};
}

Event usb_device_event(const QString& vendor, const QString& product)
{
    return {QStringLiteral("add"), {usb_device(vendor, product)}};
}

Outcome outcome_of(const QList<Rule>& rules, const Event& event)
{
    QString error;
    const auto out = run_rules(rules, event, &error);
    // QVERIFY returns without a value and cannot be used in a function that has a result, so a
    // broken rule file ends the program here.
    if (!out)
        qFatal("%s", qPrintable(error));
    return *out;
}

// The variable a covered device must get with the value 1, on the port as well as on the USB
// device.
const QString IGNORE = QStringLiteral("ID_MM_DEVICE_IGNORE");

} // namespace

// The installed rules are read once and then run against made-up events. The evaluator is tested
// on small rules of its own, so that a failure in devices() can be put down to the rule file.
class TestUdevRule : public QObject {
    Q_OBJECT

    QList<Rule> installed_rules;

private Q_SLOTS:
    void initTestCase()
    {
        // When the variable is not set the path is empty, the file does not open, and none of the
        // tests run.
        const QString path = qEnvironmentVariable("SPECTRO_UDEV_RULES");
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable("cannot read the rule " + path));
        QString error;
        const auto rules = parse_rules(QString::fromUtf8(file.readAll()), &error);
        QVERIFY2(rules, qPrintable(error));
        installed_rules = *rules;
    }

    // The evaluator itself, on rules that tell its readings apart.
    void evaluator_data()
    {
        // Each rule is run on a port with the ids 1a86 and 7523 and adds the tag x if it applies.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("ATTRS up the chain") << R"(ATTRS{idVendor}=="1a86", TAG+="x")" << true;
        // The tty has no idVendor of its own; it belongs to the parent USB device, which ATTR does
        // not look at.
        QTest::newRow("ATTR is the tty's own")
            << R"(SUBSYSTEM=="tty", ATTR{idVendor}=="1a86", TAG+="x")" << false;
        QTest::newRow("ATTRS on one device")
            << R"(ATTRS{idVendor}=="1a86", ATTRS{bInterfaceNumber}=="00", TAG+="x")" << false;
        QTest::newRow("alternatives") << R"(ATTRS{idProduct}=="55d4|7523", TAG+="x")" << true;
        QTest::newRow("whole value") << R"(ATTRS{idProduct}=="752", TAG+="x")" << false;
        QTest::newRow("glob") << R"(ATTRS{idProduct}=="75*", TAG+="x")" << true;
        QTest::newRow("not equal") << R"(SUBSYSTEM!="usb", TAG+="x")" << true;
        // Ordinary strings here, since the rules need real line breaks between them.
        QTest::newRow("GOTO skips") << "GOTO=\"end\"\nTAG+=\"x\"\nLABEL=\"end\"" << false;
        QTest::newRow("ENV set before") << "ENV{A}=\"1\"\nENV{A}==\"1\", TAG+=\"x\"" << true;
    }
    void evaluator()
    {
        QFETCH(QString, rule);
        QFETCH(bool, tagged);
        QString error;
        const auto rules = parse_rules(rule, &error);
        QVERIFY2(rules, qPrintable(error));
        const Outcome out =
            outcome_of(*rules, tty_event(QStringLiteral("1a86"), QStringLiteral("7523")));
        QCOMPARE(out.tags.contains(QStringLiteral("x")), tagged);
    }

    void evaluator_refuses_what_it_cannot_read()
    {
        QString error;
        QVERIFY(!parse_rules(R"(KERNEL=="ttyUSB*", TAG+="uaccess")", &error));
        QVERIFY(!parse_rules(R"(ATTRS{idVendor}=="1a86" TAG+="uaccess")", &error));
        // The same rule as the one before, with its comma: this shows that the comma alone made
        // the difference.
        QVERIFY(parse_rules(R"(ATTRS{idVendor}=="1a86", TAG+="uaccess")", &error));
    }

    void devices_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("covered");
        // The instrument's boards.
        QTest::newRow("Arduino Uno") << "2341"
                                     << "0043" << true;
        QTest::newRow("Arduino Leonardo") << "2341"
                                          << "8036" << true;
        QTest::newRow("Arduino.org Uno") << "2a03"
                                         << "0043" << true;
        QTest::newRow("CH340") << "1a86"
                               << "7523" << true;
        QTest::newRow("CH9102") << "1a86"
                                << "55d4" << true;
        QTest::newRow("FT232R") << "0403"
                                << "6001" << true;
        QTest::newRow("CP2102") << "10c4"
                                << "ea60" << true;
        // The same chip vendors' other products, and other vendors.
        QTest::newRow("CH341 other mode") << "1a86"
                                          << "7522" << false;
        QTest::newRow("CH343") << "1a86"
                               << "55d3" << false;
        QTest::newRow("FT230X") << "0403"
                                << "6015" << false;
        QTest::newRow("FT2232") << "0403"
                                << "6010" << false;
        QTest::newRow("CP2105") << "10c4"
                                << "ea70" << false;
        QTest::newRow("Prolific PL2303") << "067b"
                                         << "2303" << false;
        // 7523 is covered only together with vendor 1a86, so a rule that tested the product alone
        // would fail here.
        QTest::newRow("product id of a board, other vendor") << "0483"
                                                             << "7523" << false;
    }
    void devices()
    {
        QFETCH(QString, vendor);
        QFETCH(QString, product);
        QFETCH(bool, covered);

        const Outcome port = outcome_of(installed_rules, tty_event(vendor, product));
        if (covered) {
            QCOMPARE(port.env.value(IGNORE), QStringLiteral("1"));
            // The list must hold exactly this one tag, so two rules that both tagged the port
            // would fail too.
            QCOMPARE(port.tags, QStringList{QStringLiteral("uaccess")});
        } else {
            // A tty brings no DEVTYPE, so an untouched port has no variables at all.
            QCOMPARE(port.env, (QHash<QString, QString>{}));
            QCOMPARE(port.tags, QStringList{});
        }

        // The USB device has an event of its own. There the rule must set the variable but add no
        // tag, as the tag belongs to the port.
        const Outcome device = outcome_of(installed_rules, usb_device_event(vendor, product));
        // run_rules() puts DEVTYPE in before any rule runs, so it is expected whether or not the
        // device is covered.
        QHash<QString, QString> expected{{QStringLiteral("DEVTYPE"), QStringLiteral("usb_device")}};
        if (covered)
            expected.insert(IGNORE, QStringLiteral("1"));
        QCOMPARE(device.env, expected);
        QCOMPARE(device.tags, QStringList{});
    }

    void removal_changes_nothing()
    {
        // A covered board's ids, so only the action can keep the rule from applying.
        const Outcome out =
            outcome_of(installed_rules, tty_event(QStringLiteral("2341"), QStringLiteral("0043"),
                                                  QStringLiteral("remove")));
        QCOMPARE(out.env, (QHash<QString, QString>{}));
        QCOMPARE(out.tags, QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestUdevRule)
#include "test_udev_rule.moc"
