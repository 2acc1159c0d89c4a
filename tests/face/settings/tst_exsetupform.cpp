// The extended settings as the dialog's controls hold them: the conversions both ways, the
// number edits' filters, the picture of the row's button and the group list.
#include "face/settings/ExSetupForm.h"

#include "accounts/PhoneSettings.h"

#include <QtTest>

using namespace sdm;

// Registers the type so it can serve as a data column.
Q_DECLARE_METATYPE(sdm::TExSetupPhone)

namespace {

// Every field the dialog edits away from its default, and the address it does not show.
TExSetupPhone fullSetup()
{
    TExSetupPhone e;
    e.Individual = true;
    e.BalanceLessThen = -12.75;
    e.TurnOffLessThen = 3;
    e.PauseBeforeRequest = 5;
    e.PhoneDescription = QStringLiteral("Первая#13#10Вторая");
    e.Indication = QStringLiteral("Семья");
    e.IndicColor = 0x0080FF;
    e.IndividAverage = true;
    e.CalcAverageDays = true;
    e.AverageDays = 14;
    e.AverageBegin = 20;
    // 65535 is the top of the 16-bit field, so the round trip is checked at its limit.
    e.BalanceNotChangedMoreThen = 65535;
    e.MultDiv = true;
    e.mdOperation = 3;
    e.mdConstant = 0.5;
    // The form has no field for AddUrl; ApplyExSetupForm takes it from the base settings.
    e.AddUrl = QStringLiteral("http://cabinet.invalid/");
    e.ShowInBallon = ShowInternet;
    e.IgnoreAutoRequest = true;
    e.IgnoreZerroIsError = true;
    e.IgnoreForTotalSumm = true;
    e.IgnoreForMinBalanceInTray = true;
    return e;
}

} // namespace

class TestExSetupForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formKeepsEveryField();
    void textsAreConverted();
    void typedCharacters_data();
    void typedCharacters();
    void pictureFollowsTheSettings_data();
    void pictureFollowsTheSettings();
    void groupNamesSortedWithoutDuplicates();
};

void TestExSetupForm::formKeepsEveryField()
{
    const TExSetupPhone full = fullSetup();
    // ExSetupFormOf turns settings into the controls' texts; ApplyExSetupForm reads those texts
    // back over a base setup.
    const ExSetupForm f = ExSetupFormOf(full);
    // The #13#10 markers become real newlines for the text edit.
    QCOMPARE(f.description, QStringLiteral("Первая\nВторая"));
    QCOMPARE(f.balanceLessThen, QStringLiteral("-12.75"));
    QCOMPARE(f.mdConstant, QStringLiteral("0.5"));
    QCOMPARE(ApplyExSetupForm(f, full), full);
    // The defaults survive the round trip as well.
    QCOMPARE(ApplyExSetupForm(ExSetupFormOf(TExSetupPhone()), TExSetupPhone()), TExSetupPhone());
}

void TestExSetupForm::textsAreConverted()
{
    ExSetupForm f;
    f.balanceLessThen = QStringLiteral("1,5"); // pasted past the filter
    // The field is a whole number, so "2.5" does not parse and gives 0.
    f.turnOffLessThen = QStringLiteral("2.5");
    // Blanks around a whole number are ignored.
    f.pauseBeforeRequest = QStringLiteral(" 7 ");
    f.averageDays = QStringLiteral("x");
    // 70000 is past the 16-bit range, so it gives 0 rather than wrapping to 70000 - 65536 = 4464.
    f.balanceNotChangedMoreThen = QStringLiteral("70000");
    f.mdConstant = QStringLiteral("2,25");
    f.group = QStringLiteral("  Работа ");
    // Each of CR LF, LF and CR becomes one #13#10 marker.
    f.description = QStringLiteral("a\r\nb\nc\rd");
    const TExSetupPhone ex = ApplyExSetupForm(f, TExSetupPhone());
    QCOMPARE(ex.BalanceLessThen, 1.5);
    QCOMPARE(ex.TurnOffLessThen, 0);
    QCOMPARE(ex.PauseBeforeRequest, 7);
    QCOMPARE(ex.AverageDays, 0);
    QCOMPARE(ex.BalanceNotChangedMoreThen, quint16(0));
    QCOMPARE(ex.mdConstant, 2.25);
    QCOMPARE(ex.Indication, QStringLiteral("Работа"));
    QCOMPARE(ex.PhoneDescription, QStringLiteral("a#13#10b#13#10c#13#10d"));

    f.balanceLessThen = QStringLiteral("--1");
    f.mdConstant = QStringLiteral("");
    const TExSetupPhone invalid = ApplyExSetupForm(f, TExSetupPhone());
    // A decimal that does not parse gives 0.
    QCOMPARE(invalid.BalanceLessThen, 0.0);
    // An empty constant gives 1.0, not the 0 the other decimals fall back to.
    QCOMPARE(invalid.mdConstant, 1.0);
}

void TestExSetupForm::typedCharacters_data()
{
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<QChar>("becomes");
    // A null QChar marks a key that is refused.
    const QChar refused;
    QTest::newRow("digit, decimal") << true << QChar(u'7') << QChar(u'7');
    QTest::newRow("comma becomes point") << true << QChar(u',') << QChar(u'.');
    QTest::newRow("minus, decimal") << true << QChar(u'-') << QChar(u'-');
    QTest::newRow("point, decimal") << true << QChar(u'.') << QChar(u'.');
    QTest::newRow("letter, decimal") << true << QChar(u'б') << refused;
    QTest::newRow("blank, decimal") << true << QChar(u' ') << refused;
    QTest::newRow("digit, digits") << false << QChar(u'0') << QChar(u'0');
    QTest::newRow("minus, digits") << false << QChar(u'-') << refused;
    QTest::newRow("comma, digits") << false << QChar(u',') << refused;
    // Backspace is passed through, so editing keeps working in either mode.
    QTest::newRow("backspace passes") << false << QChar(u'\b') << QChar(u'\b');
}

void TestExSetupForm::typedCharacters()
{
    QFETCH(bool, decimal);
    QFETCH(QChar, typed);
    QFETCH(QChar, becomes);
    QCOMPARE(FilterTypedChar(decimal ? NumberKeys::Decimal : NumberKeys::Digits, typed), becomes);
}

void TestExSetupForm::pictureFollowsTheSettings_data()
{
    QTest::addColumn<TExSetupPhone>("ex");
    QTest::addColumn<QString>("picture");
    const QString set = QStringLiteral("ExSetupPhone1");
    const QString plain = QStringLiteral("ExSetupPhone");
    // Builds a default setup changed by one lambda, so each row differs from the defaults in
    // exactly the field it names.
    const auto with = [](auto change) {
        TExSetupPhone e;
        change(e);
        return e;
    };
    QTest::newRow("nothing") << TExSetupPhone() << plain;
    QTest::newRow("pause") << with([](TExSetupPhone &e) { e.PauseBeforeRequest = 5; }) << set;
    QTest::newRow("individual") << with([](TExSetupPhone &e) { e.Individual = true; }) << set;
    QTest::newRow("description") << with([](TExSetupPhone &e) { e.PhoneDescription = QStringLiteral("d"); }) << set;
    QTest::newRow("group") << with([](TExSetupPhone &e) { e.Indication = QStringLiteral("g"); }) << set;
    QTest::newRow("own average") << with([](TExSetupPhone &e) { e.IndividAverage = true; }) << set;
    QTest::newRow("correction") << with([](TExSetupPhone &e) { e.MultDiv = true; }) << set;
    QTest::newRow("ignore schedule") << with([](TExSetupPhone &e) { e.IgnoreAutoRequest = true; }) << set;
    QTest::newRow("ignore zero") << with([](TExSetupPhone &e) { e.IgnoreZerroIsError = true; }) << set;
    QTest::newRow("ignore sum") << with([](TExSetupPhone &e) { e.IgnoreForTotalSumm = true; }) << set;
    QTest::newRow("ignore tray") << with([](TExSetupPhone &e) { e.IgnoreForMinBalanceInTray = true; }) << set;
    QTest::newRow("balloon") << with([](TExSetupPhone &e) { e.ShowInBallon = ShowMinutes; }) << set;
    // Any day count above 0 is enough by itself.
    QTest::newRow("unchanged days") << with([](TExSetupPhone &e) { e.BalanceNotChangedMoreThen = 1; }) << set;
    // Values that act only through one of the switches above do not count on their own.
    QTest::newRow("thresholds, colour, periods, constant, address") << with([](TExSetupPhone &e) {
        e.BalanceLessThen = 10;
        e.TurnOffLessThen = 2;
        e.IndicColor = 255;
        e.CalcAverageDays = true;
        e.AverageDays = 7;
        e.mdOperation = 1;
        e.mdConstant = 2;
        e.AddUrl = QStringLiteral("http://x.invalid/");
    }) << plain;
}

void TestExSetupForm::pictureFollowsTheSettings()
{
    QFETCH(TExSetupPhone, ex);
    QFETCH(QString, picture);
    QCOMPARE(ExSetupPictureName(ex), picture);
    // Every name the rule can give must load as a picture.
    QVERIFY(!ExSetupPicture(picture).isNull());
}

void TestExSetupForm::groupNamesSortedWithoutDuplicates()
{
    // Rows are numbered from 1.
    PhoneSettings phones(5);
    const char *const groups[] = {"Работа", " дача ", "", "Дача", "Авто"};
    for (int n = 1; n <= 5; ++n)
        phones.editRow(n).ExSetup.Indication = QString::fromUtf8(groups[n - 1]);
    QStringList names = GroupNamesOf(phones);
    // Names are trimmed and blanks dropped; duplicates that differ only in case keep the first one
    // met in row order, here the lower-case one from row 2; the result is sorted without regard to
    // case.
    QCOMPARE(names, (QStringList{QStringLiteral("Авто"), QStringLiteral("дача"), QStringLiteral("Работа")}));

    // Added names are trimmed and placed in sorted order.
    AddGroupName(names, QStringLiteral("  Бассейн "));
    // A name equal to one in the list, ignoring case, is not added, and neither is a blank one.
    AddGroupName(names, QStringLiteral("РАБОТА"));
    AddGroupName(names, QStringLiteral("   "));
    QCOMPARE(names, (QStringList{QStringLiteral("Авто"), QStringLiteral("Бассейн"), QStringLiteral("дача"),
                                 QStringLiteral("Работа")}));
}

QTEST_MAIN(TestExSetupForm)
#include "tst_exsetupform.moc"
