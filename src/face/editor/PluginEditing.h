#pragma once
// What the plug-in editor decides without showing anything: the checks before a save, the
// names of saved files, the icon taken from a picture, the captions.

#include <QByteArray>
#include <QString>
#include <QVector>

#include "query/JsPluginFile.h"

class QImage;

namespace sdm {

// A plug-in file as the editor opens it.
struct TPluginFileRead
{
    TJsPluginFile plugin;
    QString error;        // nothing could be loaded
    QString warning;      // loaded, but not as it stands on disk: the user is told why
    bool changed = false; // the editor holds what the file does not: saving it writes a new file
};

// Larger files are no plug-ins (and would only stall the editor).
constexpr qint64 kMaxPluginFileBytes = 2 * 1024 * 1024;

// Reads a plug-in file for editing: a file in UTF-8 is read as such (the plug-in files are
// Windows-1251; saving converts it); a header with lines that are no "//" comments means the
// blank line that ends the header is missing, and the whole file becomes the body rather than
// vanishing into the header.
TPluginFileRead ReadPluginForEditing(const QString &path);

// One finding of the checks before a save, in the order they are made.
struct TPluginSaveCheck
{
    enum class Kind {
        Refused, // the save stops with a warning and the field receives the focus
        Ask,     // the user is asked whether to go on; "no" stops the save
    };
    Kind kind = Kind::Refused;
    QString control; // object name of the field concerned
    QString caption;
    QString text;
};

// The findings for this plug-in: at most one refusal (the first), which ends the list, and the
// questions before it. `developer`: the developer switch file exists (the maker's name may be
// used as the author).
QVector<TPluginSaveCheck> PluginSaveChecks(const TJsPluginFile &plugin, bool developer);

// The file name of "Сохранить как...": a name without an extension gets ".jssdm".
QString PluginSaveAsName(const QString &chosen);

// The markup file of the test browser: the extension follows the chosen filter (0-based
// index of "*.html", "*.txt", "*.xml", "*.*"): the second gives ".txt", the third ".xml",
// any other ".html".
QString MarkupFileName(const QString &chosen, int filterIndex);

// The plug-in's icon from a picture: its top-left 16 x 16 pixels, nothing scaled, as a
// 32-bit BMP file. Empty when the picture is null.
QByteArray PluginIconFromPicture(const QImage &picture);

// "Saldomir: Создать / редактировать плагин" and the file's name without its folder.
QString PluginEditorCaption(const QString &baseCaption, const QString &fileName);

// The run button's caption while nothing runs.
QString PluginRunCaption(bool bodyHasSelection);

// What "Вставить тестовый шаблон 1" puts into the one-command editor.
extern const QString kPluginCommandTemplate;

} // namespace sdm
