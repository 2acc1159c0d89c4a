// "--help" and "--version": which arguments ask for them (and which only look alike), and a
// usage text that names every switch the program reads.
#include "app/CommandLineHelp.h"

#include <QtTest>

using namespace sdm;

// Registers InfoSwitch with Qt's meta-type system, so the data table can use it as a column type
// and QFETCH can read it back.
Q_DECLARE_METATYPE(sdm::InfoSwitch)

class TstCommandLineHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs an argument list with the request infoSwitchOf must report: long, short and
    // slash spellings, the upper-case /HELP and mixed /Version, a switch after other arguments,
    // and look-alikes that must give None.
    void requests_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<InfoSwitch>("request");
        QTest::newRow("--help") << QStringList{"--help"} << InfoSwitch::Help;
        QTest::newRow("-h") << QStringList{"-h"} << InfoSwitch::Help;
        QTest::newRow("/?") << QStringList{"/?"} << InfoSwitch::Help;
        QTest::newRow("/HELP after others") << QStringList{"WorkDir=/x", "/HELP"} << InfoSwitch::Help;
        QTest::newRow("--version") << QStringList{"--version"} << InfoSwitch::Version;
        QTest::newRow("-V") << QStringList{"-V"} << InfoSwitch::Version;
        QTest::newRow("/Version") << QStringList{"/Version"} << InfoSwitch::Version;
        // With both present the earlier argument decides: --version comes first, so the answer is
        // Version, not Help.
        QTest::newRow("the first one wins") << QStringList{"--version", "--help"} << InfoSwitch::Version;
        QTest::newRow("nothing") << QStringList{} << InfoSwitch::None;
        // Switches that command another running copy, with the value 3 after /QueryNow, are not
        // requests for information.
        QTest::newRow("remote switches") << QStringList{"/QueryNow", "3", "/Close"} << InfoSwitch::None;
        // A help or version spelling inside a value after "=" must not count, nor must one inside
        // a path.
        QTest::newRow("inside values") << QStringList{"/OutFile=-v", "WorkDir=/tmp/--help", "Password=/?"}
                                       << InfoSwitch::None;
        // Words that start with a switch or extend it (-helper, --versions, the doubled -vv) all
        // give None.
        QTest::newRow("longer words") << QStringList{"-helper", "--versions", "-vv"} << InfoSwitch::None;
    }
    void requests()
    {
        QFETCH(QStringList, args);
        QFETCH(InfoSwitch, request);
        QCOMPARE(infoSwitchOf(args), request);
    }

    void helpNamesEverySwitch()
    {
        // The program name is passed in and must appear in the usage line.
        const QString help = helpText("Saldomir");
        QVERIFY(help.startsWith("Использование: Saldomir [КЛЮЧ]...\n"));
        // Each string is a switch, or part of one, that the usage text must contain; the failure
        // message names the missing string.
        for (const char *s :
             {"WorkDir=", "/QueryNow", "/QueryOnlyBad", "/ShowHide", "/Close", "/OutFile=", "/UseHistory=Yes",
              "/Interactive=Yes", "function=QueryOnePhone", "Operator=", "Login=", "Password=", "/EncodePassword",
              "/CreateEditPlugin", "sdm_inst", "/Folder=", "/MenuShortcut", "-h, --help", "-v, --version"})
            QVERIFY2(help.contains(QString::fromUtf8(s)), s);
        // A terminal of 80 columns shows every line whole.
        for (const QString &line : help.split('\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }

    // The version line is the name, then the version and the build date in brackets, ending with a
    // newline.
    void version() { QCOMPARE(versionText("Saldomir"), QStringLiteral("Saldomir 18.03 [08.05.2018]\n")); }
};

QTEST_GUILESS_MAIN(TstCommandLineHelp)
#include "tst_commandlinehelp.moc"
