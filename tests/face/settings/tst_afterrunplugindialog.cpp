// "Настройка надстройки": the period switches what the dialog asks; the values come back in the
// plug-in, days always inside their lists; "Запустить" hands over the values as edited.
#include "face/settings/AfterRunPluginDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

using namespace sdm;

class TstAfterRunPluginDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The period combo decides which of the day, time and note controls are shown; the values for
    // periods that are not chosen are carried through unchanged.
    void periodAndValues()
    {
        TPlugin p;
        p.Name = QStringLiteral("Отчёт");
        p.Application = QStringLiteral("/usr/bin/report");
        p.RunPeriod = RunEveryWeek;
        p.EveryWeekDay = 12; // a hand-edited file: out of the list
        // Times are seconds since midnight: 7 * 3600 + 30 * 60 = 27000 is shown as 7:30.
        p.EveryWeekTime = 7 * 3600 + 30 * 60;
        TPlugin ran;
        // The callback receives the plug-in as edited when the run button is clicked.
        TfrmPluginSetup d(p, [&ran](const TPlugin &x) { ran = x; });
        d.show();
        auto *period = d.findChild<QComboBox *>(QStringLiteral("cbRunPeriod"));
        QCOMPARE(period->currentText(), QStringLiteral("Еженедельно"));
        QVERIFY(d.findChild<QComboBox *>(QStringLiteral("cbWeekDay"))->isVisible());
        QVERIFY(!d.findChild<QComboBox *>(QStringLiteral("cbMonthDay"))->isVisible());
        QCOMPARE(d.findChild<QTimeEdit *>(QStringLiteral("dtTime"))->time(), QTime(7, 30));
        // The out-of-range day 12 comes back as 7.
        QCOMPARE(d.result().EveryWeekDay, 7); // inside 1..7 now

        // The before-request period hides the time and shows a note instead.
        period->setCurrentIndex(period->findText(QStringLiteral("Перед запросом баланса")));
        auto *note = d.findChild<QLabel *>(QStringLiteral("lblEveryRequest"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Плагин будет выполняться перед каждым запросом информации"));
        QVERIFY(!d.findChild<QTimeEdit *>(QStringLiteral("dtTime"))->isVisible());

        period->setCurrentIndex(period->findText(QStringLiteral("Ежемесячно")));
        // Index 30 of the month-day list is day 31, as checked below.
        d.findChild<QComboBox *>(QStringLiteral("cbMonthDay"))->setCurrentIndex(30);
        d.findChild<QTimeEdit *>(QStringLiteral("dtTime"))->setTime(QTime(23, 5));
        d.findChild<QCheckBox *>(QStringLiteral("cbActive"))->setChecked(true);
        // The name comes back trimmed of its surrounding blanks.
        d.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("  Месячный  "));
        d.findChild<QPushButton *>(QStringLiteral("bnRun"))->click();
        QCOMPARE(ran.Name, QStringLiteral("Месячный"));
        QCOMPARE(int(ran.RunPeriod), int(RunEveryMonth));
        QCOMPARE(ran.EveryMonthDay, 31);
        // 23 * 3600 + 5 * 60 = 83100 seconds.
        QCOMPARE(ran.EveryMonthTime, 23 * 3600 + 5 * 60);
        QVERIFY(ran.Active);
        QCOMPARE(ran.EveryWeekTime, p.EveryWeekTime); // the other periods keep theirs
    }

    void noRunButtonWithoutAWayToRun()
    {
        // With an empty run callback the run button is hidden; isVisibleTo checks this without
        // showing the dialog.
        TfrmPluginSetup d(TPlugin(), {});
        QVERIFY(!d.findChild<QPushButton *>(QStringLiteral("bnRun"))->isVisibleTo(&d));
    }
};

QTEST_MAIN(TstAfterRunPluginDialog)
#include "tst_afterrunplugindialog.moc"
