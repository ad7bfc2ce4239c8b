// Runtime conversions and number masks, in locales that group with ',', '.' and no-break spaces.
#include "platform/runtime.h"
#include "platform/operacao_pendente.h"

#include "errors.h"

#include <QtTest>
#include <cmath>

using testsupport::raisedNumber;

namespace {
// pt_PT groups thousands with this no-break space.
const QString nbsp = QStringLiteral("\u00a0");
} // namespace

class TestRuntime : public QObject {
    Q_OBJECT

private slots:
    void val_data();
    void val();
    void conversions_data();
    void conversions();
    void wholeFromDouble_data();
    void wholeFromDouble();
    void cdbl_data();
    void cdbl();
    void defaultLocaleIsFollowed();
    void format_data();
    void format();
    void formatText_data();
    void formatText();
    void printNumber_data();
    void printNumber();
    void errorsCarryNumberAndText();
    void pendingOperationIds();
};

void TestRuntime::val_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("blanks inside") << " 1 2 3" << 123.0;
    QTest::newRow("tab and line feed dropped") << "\t-\n4.5" << -4.5;
    // Tab and line feed are dropped, but a carriage return ends the number.
    QTest::newRow("carriage return stops") << "3\r4" << 3.0;
    QTest::newRow("hex") << "&H1F" << 31.0;
    QTest::newRow("hex lower case") << "&hff" << 255.0;
    // Four hex digits are read as signed 16-bit: FFFF is 65535 - 65536 = -1, and 8000 is -32768.
    QTest::newRow("hex 4 digits is 16-bit") << "&HFFFF" << -1.0;
    QTest::newRow("hex 8000") << "&H8000" << -32768.0;
    // Five to eight hex digits are read as 32-bit: 10000 is 65536, and FFFFFFFF is -1.
    QTest::newRow("hex 5 digits is 32-bit") << "&H10000" << 65536.0;
    QTest::newRow("hex 8 digits is 32-bit") << "&HFFFFFFFF" << -1.0;
    QTest::newRow("hex stops at other char") << "&H1G" << 1.0;
    QTest::newRow("hex without digits") << "&Hxyz" << 0.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    // Octal 177777 is 65535, so it also wraps to -1.
    QTest::newRow("octal 16-bit") << "&O177777" << -1.0;
    QTest::newRow("stops at letters") << "12abc" << 12.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("D exponent with sign") << "15D-1" << 1.5;
    // Val keeps the 7 here, whereas CDbl("1e") below raises 13.
    QTest::newRow("exponent without digits") << "7e" << 7.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("leading point") << "-.5" << -0.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    // Val always stops at a comma, while CLng reads one as a locale's separator.
    QTest::newRow("comma stops, whatever the locale") << "1,5" << 1.0;
    QTest::newRow("second point stops") << "4.5.6" << 4.5;
    QTest::newRow("sign alone") << "-" << 0.0;
}

void TestRuntime::val()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(rt::Val(text), expected);
}

void TestRuntime::conversions_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<qint64>("expected"); // CLng result when error is 0
    QTest::addColumn<int>("error");

    QTest::newRow("en grouped") << "en_US" << "1,150" << true << qint64(1150) << 0;
    QTest::newRow("en grouped 7 digits") << "en_US" << "1,234,567" << true << qint64(1234567) << 0;
    QTest::newRow("en point is decimal") << "en_US" << "1.150" << true << qint64(1) << 0;
    QTest::newRow("en blanks around") << "en_US" << "  42 " << true << qint64(42) << 0;
    QTest::newRow("en trailing sign") << "en_US" << "42-" << true << qint64(-42) << 0;
    QTest::newRow("en leading plus") << "en_US" << "+7" << true << qint64(7) << 0;
    QTest::newRow("en exponent") << "en_US" << "1e3" << true << qint64(1000) << 0;
    // CLng rounds halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and 1150.5 gives 1150.
    QTest::newRow("en half to even down") << "en_US" << "2.5" << true << qint64(2) << 0;
    QTest::newRow("en half to even up") << "en_US" << "3.5" << true << qint64(4) << 0;
    QTest::newRow("en negative half") << "en_US" << "-2.5" << true << qint64(-2) << 0;
    QTest::newRow("en grouped half") << "en_US" << "1,150.5" << true << qint64(1150) << 0;
    QTest::newRow("en above half") << "en_US" << "2.51" << true << qint64(3) << 0;
    QTest::newRow("en largest") << "en_US" << "2147483647" << true << qint64(2147483647) << 0;
    QTest::newRow("en smallest") << "en_US" << "-2147483648" << true << qint64(-2147483648LL) << 0;
    QTest::newRow("en overflow") << "en_US" << "2147483648" << true << qint64(0) << 6;
    // 2147483647.5 rounds to the even 2147483648, which is out of range, so error 6 is raised.
    QTest::newRow("en overflow after rounding") << "en_US" << "2147483647.5" << true << qint64(0) << 6;
    QTest::newRow("en grouped overflow") << "en_US" << "9,999,999,999" << true << qint64(0) << 6;
    // Error 13 is raised exactly on the rows where IsNumeric is false.
    QTest::newRow("en empty") << "en_US" << "" << false << qint64(0) << 13;
    QTest::newRow("en blanks only") << "en_US" << "   " << false << qint64(0) << 13;
    QTest::newRow("en letters") << "en_US" << "abc" << false << qint64(0) << 13;
    QTest::newRow("en number then letters") << "en_US" << "12abc" << false << qint64(0) << 13;
    QTest::newRow("en double separator") << "en_US" << "1,,150" << false << qint64(0) << 13;
    QTest::newRow("en leading separator") << "en_US" << ",150" << false << qint64(0) << 13;
    QTest::newRow("en two points") << "en_US" << "1.2.3" << false << qint64(0) << 13;
    QTest::newRow("en two signs") << "en_US" << "-5-" << false << qint64(0) << 13;
    // In en_US a blank inside a number is refused, but pt_PT below accepts a plain blank as its
    // group separator.
    QTest::newRow("en blank inside") << "en_US" << "1 150" << false << qint64(0) << 13;
    QTest::newRow("en sign alone") << "en_US" << "-" << false << qint64(0) << 13;
    QTest::newRow("en hex is not numeric") << "en_US" << "&H1F" << false << qint64(0) << 13;

    QTest::newRow("de grouped") << "de_DE" << "1.150" << true << qint64(1150) << 0;
    // 1234567.5 rounds to the even 1234568.
    QTest::newRow("de grouped with decimals") << "de_DE" << "1.234.567,5" << true << qint64(1234568) << 0;
    QTest::newRow("de half to even") << "de_DE" << "2,5" << true << qint64(2) << 0;
    QTest::newRow("de comma is decimal") << "de_DE" << "1,150" << true << qint64(1) << 0;
    // In de_DE a point cannot come after the decimal comma.
    QTest::newRow("de point after decimals") << "de_DE" << "1,5.0" << false << qint64(0) << 13;

    QTest::newRow("pt no-break space") << "pt_PT" << "1" + nbsp + "150" << true << qint64(1150) << 0;
    QTest::newRow("pt plain blank") << "pt_PT" << "1 150" << true << qint64(1150) << 0;
    QTest::newRow("pt decimals") << "pt_PT" << "3,5" << true << qint64(4) << 0;
    QTest::newRow("fr narrow no-break space") << "fr_FR" << "12\u202f345" << true << qint64(12345) << 0;
}

void TestRuntime::conversions()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QFETCH(qint64, expected);
    QFETCH(int, error);
    const QLocale loc(locale);
    QCOMPARE(rt::IsNumeric(text, loc), numeric);
    qint32 got = 0;
    // raisedNumber gives the number raised inside the lambda; rows expecting 0 must raise nothing.
    QCOMPARE(raisedNumber([&] { got = rt::CLng(text, loc); }), error);
    if (error == 0)
        QCOMPARE(qint64(got), expected);
}

void TestRuntime::wholeFromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("integer"); // CInt, else CLng
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("error");
    QTest::newRow("lng 0.5") << 0.5 << false << qint64(0) << 0;
    QTest::newRow("lng 1.5") << 1.5 << false << qint64(2) << 0;
    QTest::newRow("lng -0.5") << -0.5 << false << qint64(0) << 0;
    QTest::newRow("lng -1.5") << -1.5 << false << qint64(-2) << 0;
    // -2147483648.5 rounds to the even -2147483648, which still fits; -2147483649 does not.
    QTest::newRow("lng lowest half") << -2147483648.5 << false << qint64(-2147483648LL) << 0;
    QTest::newRow("lng below range") << -2147483649.0 << false << qint64(0) << 6;
    // NaN and infinity raise 6, just like an overflow.
    QTest::newRow("lng not a number") << std::nan("") << false << qint64(0) << 6;
    QTest::newRow("lng infinity") << HUGE_VAL << false << qint64(0) << 6;
    QTest::newRow("int largest") << 32767.0 << true << qint64(32767) << 0;
    // -32768.5 rounds to the even -32768, while 32767.5 rounds to 32768 and overflows.
    QTest::newRow("int lowest half") << -32768.5 << true << qint64(-32768) << 0;
    QTest::newRow("int overflow") << 32768.0 << true << qint64(0) << 6;
    QTest::newRow("int overflow after rounding") << 32767.5 << true << qint64(0) << 6;
}

void TestRuntime::wholeFromDouble()
{
    QFETCH(double, value);
    QFETCH(bool, integer);
    QFETCH(qint64, expected);
    QFETCH(int, error);
    qint64 got = 0;
    QCOMPARE(raisedNumber([&] { got = integer ? rt::CInt(value) : rt::CLng(value); }), error);
    if (error == 0)
        QCOMPARE(got, expected);
    // The text forms go the same way.
    const QString text = QString::number(value, 'f', 1);
    // NaN and infinity print as text that is not a number, so their text form is skipped.
    if (std::isfinite(value))
        QCOMPARE(raisedNumber([&] { got = integer ? rt::CInt(text, QLocale::c()) : rt::CLng(text, QLocale::c()); }),
                 error);
}

void TestRuntime::cdbl_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("error");
    QTest::newRow("en") << "en_US" << "1,150.25" << 1150.25 << 0;
    QTest::newRow("de") << "de_DE" << "1.150,25" << 1150.25 << 0;
    QTest::newRow("en leading decimal") << "en_US" << ".5" << 0.5 << 0;
    QTest::newRow("en trailing point") << "en_US" << "5." << 5.0 << 0;
    QTest::newRow("en exponent overflow") << "en_US" << "1e999" << 0.0 << 6;
    // Underflow gives 0 with no error, while overflow raises 6.
    QTest::newRow("en underflow is zero") << "en_US" << "1e-999" << 0.0 << 0;
    QTest::newRow("en empty") << "en_US" << "" << 0.0 << 13;
    // "1e" is refused here, although Val reads "7e" as 7.
    QTest::newRow("en exponent without digits") << "en_US" << "1e" << 0.0 << 13;
}

void TestRuntime::cdbl()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(int, error);
    double got = -1;
    QCOMPARE(raisedNumber([&] { got = rt::CDbl(text, QLocale(locale)); }), error);
    if (error == 0)
        QCOMPARE(got, expected);
}

void TestRuntime::defaultLocaleIsFollowed()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // Calls without a locale read the default locale at the moment of the call.
    const qint32 lng = rt::CLng(QStringLiteral("1.150"));
    const QString shown = rt::Format(1234567, QStringLiteral("###,###,###,##0.00"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const qint32 lngEn = rt::CLng(QStringLiteral("1.150"));
    // Restored before the comparisons, since a failing QCOMPARE returns at once and would leave
    // de_DE for the later tests.
    QLocale::setDefault(before);
    QCOMPARE(lng, 1150);
    QCOMPARE(shown, QStringLiteral("1.234.567,00"));
    QCOMPARE(lngEn, 1);
}

void TestRuntime::format_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    const QString balance = QStringLiteral("###,###,###,###");
    const QString movement = QStringLiteral("###,###,###,##0.00");

    // A zero under a mask made only of '#' gives empty text.
    QTest::newRow("zero balance") << "en_US" << 0.0 << balance << "";
    QTest::newRow("zero cost") << "en_US" << 0.0 << "###,###,###" << "";
    QTest::newRow("zero count") << "en_US" << 0.0 << "###,###" << "";
    QTest::newRow("zero total") << "en_US" << 0.0 << "#,###,###,###" << "";
    QTest::newRow("3 digits") << "en_US" << 999.0 << balance << "999";
    QTest::newRow("4 digits") << "en_US" << 1150.0 << balance << "1,150";
    QTest::newRow("5 digits") << "en_US" << 12345.0 << "###,###" << "12,345";
    QTest::newRow("7 digits") << "en_US" << 1234567.0 << "#,###,###,###" << "1,234,567";
    QTest::newRow("7 digits, short mask") << "en_US" << 1234567.0 << "###,###" << "1,234,567";
    QTest::newRow("13 digits") << "en_US" << 1234567890123.0 << balance << "1,234,567,890,123";
    QTest::newRow("negative") << "en_US" << -1150.0 << balance << "-1,150";
    // Format rounds halves away from zero, so 2.5 gives 3, where CLng gives 2.
    QTest::newRow("half away from zero") << "en_US" << 2.5 << balance << "3";
    QTest::newRow("negative half away") << "en_US" << -2.5 << balance << "-3";
    // 0.4 rounds to 0, so like zero it prints as nothing.
    QTest::newRow("below half is nothing") << "en_US" << 0.4 << balance << "";
    QTest::newRow("negative below half") << "en_US" << -0.4 << balance << "";
    QTest::newRow("movement zero") << "en_US" << 0.0 << movement << "0.00";
    QTest::newRow("movement whole") << "en_US" << 450.0 << movement << "450.00";
    QTest::newRow("movement grouped") << "en_US" << 1234567.891 << movement << "1,234,567.89";
    QTest::newRow("movement small") << "en_US" << 0.005 << movement << "0.01";
    // Expects 2.68 even though the double nearest 2.675 lies slightly below it.
    QTest::newRow("movement decimal half") << "en_US" << 2.675 << movement << "2.68";
    // The carry adds a digit and a group, giving 1,000.00.
    QTest::newRow("movement carry") << "en_US" << 999.995 << movement << "1,000.00";
    QTest::newRow("movement negative") << "en_US" << -1234.5 << movement << "-1,234.50";
    // -0.001 rounds to zero and prints with no minus sign.
    QTest::newRow("movement negative zero") << "en_US" << -0.001 << movement << "0.00";
    QTest::newRow("movement 13 digits") << "en_US" << 1234567890123.0 << movement << "1,234,567,890,123.00";
    QTest::newRow("optional decimals") << "en_US" << 1.5 << "#.##" << "1.5";
    // "#.##" keeps the point even when no decimals follow it.
    QTest::newRow("optional decimals none") << "en_US" << 1.0 << "#.##" << "1.";
    // Each '0' in the mask forces a digit, padding with zeros.
    QTest::newRow("leading zeros") << "en_US" << 7.0 << "000" << "007";
    QTest::newRow("literal around") << "en_US" << 5.0 << "[###]" << "[5]";
    QTest::newRow("no grouping") << "en_US" << 1234567.0 << "#########" << "1234567";
    // An empty mask gives the plain number text.
    QTest::newRow("empty mask") << "en_US" << 1234.5 << "" << "1234.5";

    QTest::newRow("de zero") << "de_DE" << 0.0 << balance << "";
    QTest::newRow("de 4 digits") << "de_DE" << 1150.0 << balance << "1.150";
    QTest::newRow("de 7 digits") << "de_DE" << 1234567.0 << balance << "1.234.567";
    QTest::newRow("de 13 digits") << "de_DE" << 1234567890123.0 << balance << "1.234.567.890.123";
    QTest::newRow("de movement") << "de_DE" << 1234567.891 << movement << "1.234.567,89";
    QTest::newRow("de movement zero") << "de_DE" << 0.0 << movement << "0,00";

    QTest::newRow("pt 4 digits grouped") << "pt_PT" << 1150.0 << balance << "1" + nbsp + "150";
    QTest::newRow("pt movement") << "pt_PT" << 12345.5 << movement << "12" + nbsp + "345,50";
}

void TestRuntime::format()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(rt::Format(value, mask, QLocale(locale)), expected);
}

void TestRuntime::formatText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    const QString balance = QStringLiteral("###,###,###,###");
    const QString movement = QStringLiteral("###,###,###,##0.00");
    QTest::newRow("plain digits") << "en_US" << "1150" << balance << "1,150";
    // Already formatted text is read in its locale and formats back to itself.
    QTest::newRow("already formatted") << "en_US" << "1,150" << balance << "1,150";
    // "0" gives empty text, the same as Format(0.0) with this mask.
    QTest::newRow("zero text") << "en_US" << "0" << balance << "";
    QTest::newRow("empty stays empty") << "en_US" << "" << balance << "";
    // A blank is returned as it is, not emptied, and words are left unchanged.
    QTest::newRow("blank stays blank") << "en_US" << " " << movement << " ";
    QTest::newRow("words unchanged") << "en_US" << "abc" << balance << "abc";
    QTest::newRow("movement again") << "en_US" << "1,234.50" << movement << "1,234.50";
    QTest::newRow("movement from digits") << "en_US" << "450" << movement << "450.00";
    QTest::newRow("de formatted again") << "de_DE" << "1.234.567" << balance << "1.234.567";
    QTest::newRow("pt formatted again") << "pt_PT" << "1" + nbsp + "234" + nbsp + "567" << balance
                                        << "1" + nbsp + "234" + nbsp + "567";
    QTest::newRow("pt movement again") << "pt_PT" << "12" + nbsp + "345,50" << movement << "12" + nbsp + "345,50";
}

void TestRuntime::formatText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(rt::FormatText(text, mask, QLocale(locale)), expected);
}

void TestRuntime::printNumber_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    // A positive number gets a space where the sign would go and a trailing space: 5 gives " 5 ",
    // -5 gives "-5 ".
    QTest::newRow("positive") << qint64(5) << " 5 ";
    QTest::newRow("two digits") << qint64(12) << " 12 ";
    QTest::newRow("zero") << qint64(0) << " 0 ";
    QTest::newRow("negative") << qint64(-5) << "-5 ";
}

void TestRuntime::printNumber()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(rt::PrintNumber(value), expected);
}

void TestRuntime::errorsCarryNumberAndText()
{
    try {
        rt::raise(rt::FileNotFound);
        QFAIL("raise returned");
    } catch (const rt::RuntimeError &e) {
        // FileNotFound carries number 53, and what() includes the number.
        QCOMPARE(e.number(), 53);
        QVERIFY(!e.description().isEmpty());
        QVERIFY(QByteArray(e.what()).contains("53"));
    }
    try {
        rt::raise(75, QStringLiteral("dorvos.ini não pode ser lido"));
        QFAIL("raise returned");
    } catch (const rt::RuntimeError &e) {
        QCOMPARE(e.number(), 75);
        // A given text becomes the description word for word.
        QCOMPARE(e.description(), QStringLiteral("dorvos.ini não pode ser lido"));
    }
}

// A screen's operation keeps its id across retries of the same request; the ids it makes follow
// the clock, so that the ledger's unique index grows at one end.
void TestRuntime::pendingOperationIds()
{
    rt::OperacaoPendente op;
    // The same request key returns the same id until feita is called.
    const QString first = op.para(QStringLiteral("100001:5"));
    QCOMPARE(op.para(QStringLiteral("100001:5")), first);
    const QString changed = op.para(QStringLiteral("100001:6"));
    QVERIFY(changed != first);
    // After feita, the next call makes a new id, even for the same key.
    op.feita();
    // A version 7 UUID starts with a millisecond timestamp, so waiting 3 ms ensures a later one
    // and makes the string compare greater.
    QTest::qWait(3);
    const QString next = op.para(QStringLiteral("100001:6"));
    QVERIFY(next != changed);
    QVERIFY2(changed < next, qPrintable(changed + QStringLiteral(" / ") + next));
    QVERIFY(!QUuid(next).isNull());
    // 32 hex digits and 4 dashes. Index 14 is the version digit, and index 19 is the variant, one
    // of 8, 9, a or b.
    QCOMPARE(next.size(), 36);
    QCOMPARE(next.at(14), QLatin1Char('7')); // version 7, RFC 4122 variant
    QVERIFY(QStringLiteral("89ab").contains(next.at(19)));
}

QTEST_GUILESS_MAIN(TestRuntime)
#include "tst_runtime.moc"
