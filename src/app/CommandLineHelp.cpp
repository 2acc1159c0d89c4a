/*
 * Answers the informational switches before anything else runs. infoSwitchOf decides whether the
 * arguments ask for help or the version, and helpText or versionText gives the text to print. Both
 * texts need only the program name and the version constants.
 */
#include "app/CommandLineHelp.h"

#include "util/Version.h"

namespace sdm {

namespace {

// Exactly one leading "/" or "-" is taken off, and the rest is compared without regard to case. So
// "-HELP" and "/Help" match "help", but "--help" does not; it is checked on its own.
bool isSwitch(const QString &a, QLatin1String name)
{
    return (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
           && a.mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// The earliest argument that asks for either answer wins: "-v -h" gives Version. "--help" and
// "--version" match only as written in lower case. With no match the result is None.
InfoSwitch infoSwitchOf(const QStringList &args)
{
    for (const QString &a : args) {
        if (a == QLatin1String("--help") || isSwitch(a, QLatin1String("h")) || isSwitch(a, QLatin1String("?"))
            || isSwitch(a, QLatin1String("help")))
            return InfoSwitch::Help;
        if (a == QLatin1String("--version") || isSwitch(a, QLatin1String("v")) || isSwitch(a, QLatin1String("version")))
            return InfoSwitch::Version;
    }
    return InfoSwitch::None;
}

// Lists every switch with its explanation, the working folder, the installer's own switches and
// the exit codes. The text ends with a newline, so it can be written out as it is.
QString helpText(const QString &programName)
{
    QString t = QStringLiteral("Использование: %1 [КЛЮЧ]...\n").arg(programName);
    t += QStringLiteral("Следит за балансом счетов операторов связи: опрашивает их сайты по расписанию\n"
                        "и показывает результаты в области уведомлений, в таблице баланса и на\n"
                        "информационной веб-странице.\n"
                        "\n"
                        "Ключи пишутся с \"/\" или \"-\" впереди, регистр букв не важен.\n"
                        "  WorkDir=ПАПКА        рабочая папка (phones.ini, Options.ini, история)\n"
                        "  /QueryNow [N]...     запущенной копии: опросить счета N... (без N - все)\n"
                        "  /QueryOnlyBad        запущенной копии: повторить \"неудачные\" попытки\n"
                        "  /ShowHide            запущенной копии: показать или скрыть таблицу баланса\n"
                        "  /Close               запущенной копии: завершить работу\n"
                        "  /OutFile=ФАЙЛ        опросить все счета, записать таблицу в ФАЙЛ и выйти\n"
                        "  /UseHistory=Yes      вместе с /OutFile=: читать и вести историю баланса\n"
                        "  /Interactive=Yes     вместе с /OutFile=: показывать значок в трее\n"
                        "  function=QueryOnePhone Operator=КОД Login=ЛОГИН Password=ПАРОЛЬ\n"
                        "                       [/OutFile=ФАЙЛ] опросить один счет и выйти\n"
                        "  /EncodePassword /Password=ПАРОЛЬ /OutFile=ФАЙЛ\n"
                        "                       записать пароль в ФАЙЛ в том виде, как его хранит\n"
                        "                       программа\n"
                        "  /CreateEditPlugin    редактор плагинов\n"
                        "  -h, --help           показать эту справку и выйти\n"
                        "  -v, --version        показать версию и выйти\n"
                        "\n"
                        "Без ключей программа работает в фоне и опрашивает счета по таймерам из\n"
                        "Options.ini; вторая копия передает свою команду запущенной и завершается.\n"
                        "Рабочая папка - папка программы, у программы из пакета ~/.local/share/Saldomir.\n"
                        "Копия программы, в имени файла которой есть \"sdm_inst\", устанавливает\n"
                        "программу:\n"
                        "  /Folder=ПАПКА        папка установки (по умолчанию ~/Saldomir)\n"
                        "  /MenuShortcut        создать и ярлык в меню\n"
                        "\n"
                        "Коды выхода: 0 - успех, 1 - ошибка, 3 - рабочая папка занята другой копией.\n");
    return t;
}

// One line: the name, the version and the release date in brackets, ending with a newline.
QString versionText(const QString &programName)
{
    return QStringLiteral("%1 %2 [%3]\n")
        .arg(programName, QLatin1String(kProgramVersion), QLatin1String(kProgramReleaseDate));
}

} // namespace sdm
