/*
 * Turns plug-in files into editable form and back, and decides, without any window, what the
 * plug-in editor shows and writes. ReadPluginForEditing decodes a file into a TPluginFileRead,
 * with an error, a warning and a changed flag for the editor to act on. PluginSaveChecks turns an
 * edited TJsPluginFile into an ordered list of refusals and questions that the editor works
 * through before saving. The remaining functions derive file names, the 16 x 16 BMP icon and the
 * captions from what the user chose.
 */
#include "face/editor/PluginEditing.h"

#include "accounts/AccountList.h"
#include "accounts/AccountListText.h"
#include "util/Cp1251.h"
#include "util/TextConv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace sdm {

const QString kPluginCommandTemplate = QStringLiteral("regexp=/text/; res=regexp.exec(html); alert(res)");

namespace {

// Plug-ins signed with the maker's name come from the maker only.
const QString kMakerName = QStringLiteral("korvex");

} // namespace

// A failed open or an oversized file returns only the error, leaving plugin default-built and the
// other fields empty.
TPluginFileRead ReadPluginForEditing(const QString &path)
{
    TPluginFileRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("Не удалось открыть файл плагина %1: %2").arg(path, file.errorString());
        return out;
    }
    if (file.size() > kMaxPluginFileBytes) {
        // Sizes are shown in whole kilobytes by integer division: a 3,000,000-byte file reads as
        // 2929 KB against a limit of 2048 KB.
        out.error = QStringLiteral("Файл %1 слишком велик для плагина: %2 КБ (не больше %3 КБ)")
                        .arg(path)
                        .arg(file.size() / 1024)
                        .arg(kMaxPluginFileBytes / 1024);
        return out;
    }
    const QByteArray bytes = file.readAll();
    QString text;
    if (IsUtf8Text(bytes)) {
        // A UTF-8 byte-order mark is dropped so that it does not end up as a character in front of
        // the first header line.
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        out.warning = QStringLiteral("Файл %1 записан в кодировке UTF-8, а плагины хранятся в Windows-1251. "
                                     "Текст прочитан как UTF-8; при сохранении он будет записан в Windows-1251.")
                          .arg(path);
        // The file is flagged as changed because saving writes it back in Windows-1251, so its
        // bytes will differ from what is on disk.
        out.changed = true;
    } else {
        text = fromCp1251(bytes);
    }
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i) {
        if (lines.at(i).trimmed().startsWith(QLatin1String("//")))
            continue;
        out.plugin = TJsPluginFile();
        // Text without any carriage return keeps Unix line breaks. Otherwise the line break of a
        // freshly built TJsPluginFile stays.
        if (!text.contains(QLatin1Char('\r')))
            out.plugin.LineBreak = QStringLiteral("\n");
        out.plugin.SetBodyText(text);
        const QString header = QStringLiteral("В файле %1 нет заголовка плагина: строка %2 («%3») не комментарий «//», "
                                              "а пустой строки после заголовка нет. Весь файл открыт как текст "
                                              "плагина; заполните описание плагина.")
                                   .arg(path)
                                   .arg(i + 1)
                                   .arg(lines.at(i).trimmed().left(60));
        // Appends to a UTF-8 warning rather than replacing it, so the user sees both reasons at
        // once.
        out.warning = out.warning.isEmpty() ? header : out.warning + QStringLiteral("\n\n") + header;
        out.changed = true;
        return out;
    }
    // Reached when every header line is a comment, or when the file has no non-comment line before
    // the first blank line.
    out.plugin.LoadFromText(text);
    return out;
}

// The first empty required field, checked in the order listed, refuses at once, so a refused
// result always holds exactly one entry and no questions. Otherwise the list holds zero, one or
// two questions, for the description and then the body.
QVector<TPluginSaveCheck> PluginSaveChecks(const TJsPluginFile &plugin, bool developer)
{
    QVector<TPluginSaveCheck> out;
    const struct
    {
        const QString &value;
        const char *control;
        QString field;
    } required[] = {
        {plugin.FullName, "edFullName", QStringLiteral("Полное название плагина")},
        {plugin.ShortName, "edShortName", QStringLiteral("Краткое название плагина")},
        {plugin.Version, "edVersion", QStringLiteral("Версия плагина")},
        {plugin.Author, "edAuthor", QStringLiteral("Автор плагина")},
    };
    for (const auto &r : required) {
        if (r.value.trimmed().isEmpty()) {
            out << TPluginSaveCheck{TPluginSaveCheck::Kind::Refused, QString::fromLatin1(r.control),
                                    QStringLiteral("Не заполнено обязательное поле"),
                                    QStringLiteral("Не заполнено обязательное поле: ") + r.field};
            return out;
        }
    }
    // Compares the trimmed, lower-cased author with the maker's name, so case and surrounding
    // spaces do not get past the check.
    if (!developer && plugin.Author.trimmed().toLower() == kMakerName) {
        out << TPluginSaveCheck{TPluginSaveCheck::Kind::Refused, QStringLiteral("edAuthor"),
                                QStringLiteral("Ошбика в авторстве"), QStringLiteral("Вы не Korvex !!!")};
        return out;
    }
    // Joins the description lines before trimming, so a description made only of blank lines
    // counts as empty.
    if (plugin.Description.join(QLatin1Char('\n')).trimmed().isEmpty())
        out << TPluginSaveCheck{TPluginSaveCheck::Kind::Ask, QStringLiteral("memDescript"),
                                QStringLiteral("Не заполнено поле"),
                                QStringLiteral("Не заполнено описание плагина. Вы хотите продолжить?")};
    if (plugin.BodyText().trimmed().isEmpty())
        out << TPluginSaveCheck{TPluginSaveCheck::Kind::Ask, QStringLiteral("memBody"),
                                QStringLiteral("Не заполнено поле"),
                                QStringLiteral("Текст плагина пустой. Вы хотите продолжить?")};
    return out;
}

QString PluginSaveAsName(const QString &chosen) { return WithDefaultSuffix(chosen, QStringLiteral(".jssdm")); }

QString MarkupFileName(const QString &chosen, int filterIndex)
{
    // Any other index, including -1 for a filter that was not found, falls back to html.
    const QString extension = filterIndex == 1   ? QStringLiteral("txt")
                              : filterIndex == 2 ? QStringLiteral("xml")
                                                 : QStringLiteral("html");
    const QFileInfo info(chosen);
    // Only the last suffix is replaced: "page.old.htm" with index 2 becomes "page.old.xml", while
    // "page" becomes "page.xml".
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(stem + QLatin1Char('.') + extension);
}

QByteArray PluginIconFromPicture(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // copy() fills what lies outside a smaller picture with transparent pixels.
    const QImage icon = picture.convertToFormat(QImage::Format_ARGB32).copy(0, 0, 16, 16);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "BMP");
    return bmp;
}

QString PluginEditorCaption(const QString &baseCaption, const QString &fileName)
{
    // Only the last path component is shown: a file named "C:/p/a.jssdm" gives the base caption
    // followed by ": a.jssdm".
    return fileName.isEmpty() ? baseCaption : baseCaption + QStringLiteral(": ") + QFileInfo(fileName).fileName();
}

QString PluginRunCaption(bool bodyHasSelection)
{
    return bodyHasSelection ? QStringLiteral("Выполнить выделенное") : QStringLiteral("Выполнить");
}

} // namespace sdm
