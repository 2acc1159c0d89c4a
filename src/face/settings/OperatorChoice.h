#pragma once
// What the operator dialog decides, without a display: the list of every operator the query
// engine can serve (the edition's built-in entries, the plug-in operators, the sections of
// servers.ini), which line an account's code selects, what a selected line shows and gives,
// the checks of OK, the placeholder marks of the request edits, and how a choice is taken
// over into an account row.

#include "accounts/OperatorCatalogue.h"
#include "accounts/PhoneSettings.h"

#include <QColor>
#include <QString>
#include <vector>

namespace sdm {

class IniFile;

// The built-in entry whose cabinet address is the account's own (AddUrl).
inline const QString kLanBShortName = QStringLiteral("LanB");
inline const QString kPluginHeadingLine = QStringLiteral("----------------------- Плагины -----------------------");
// What the address field shows for the LanB entry while the account has no address yet.
inline const QString kLanBAddressPrompt = QStringLiteral("Введите URL-адрес в личный кабинет");
inline const QString kPluginAddressText = QStringLiteral("Модуль расширения (плагин)");
inline const QString kCustomAddressText = QStringLiteral("Собственный оператор");
inline const QString kLanBAddressWarning
    = QStringLiteral("Для Оператора LANBilling необходимо ввести адрес системы статистики!");
inline const QString kCustomUrlWarning = QStringLiteral("Заполните URL адрес");

// What the dialog gives back when it closes with OK.
struct OperatorChoice
{
    QString code;           // the chosen ShortName; "Custom" for the user's own; empty for a separator
    TCustomOperator custom; // the second tab's definition as edited
    QString address;        // the address field's text (the cabinet address for LanB)
};

// Takes a choice over into an account row: the code becomes the Region; the definition is
// copied for "Custom" and cleared otherwise; AddUrl keeps the address only for LanB.
void ApplyOperatorChoice(const OperatorChoice &choice, TPhoneSetting &row);

// One section of servers.ini as the list needs it.
struct ServersSection
{
    QString name;
    QString shortName;
    QString loginUrl;
};

std::vector<ServersSection> ReadServersSections(const IniFile &servers);

// Everything the list is built from.
struct OperatorSources
{
    std::vector<TIssaUrlInfo> builtIn; // the edition's entries, in order
    QString lanBLongName;              // LongName of the built-in LanB entry, in or out of the edition
    std::vector<TPluginOperator> plugins;
    std::vector<ServersSection> servers; // empty when servers.ini is not in use
};

// The edition's entries and servers.ini (when in use) of the catalogue, with these plug-ins.
OperatorSources SourcesOf(const TOperatorCatalogue &catalogue, std::vector<TPluginOperator> plugins);

enum class OperatorLineKind { BuiltIn, PluginHeading, Plugin, ServersSection };

struct OperatorLine
{
    QString text;
    OperatorLineKind kind = OperatorLineKind::BuiltIn;
    int source = -1; // index into the built-in entries, the plug-ins or the sections; -1 for the heading
};

// What the hint panel shows for the selected line.
struct OperatorLineHint
{
    QString code;          // the ShortName label
    QString address;       // the address field
    bool editable = false; // only LanB's address is typed by the user
};

class OperatorLines
{
public:
    explicit OperatorLines(OperatorSources sources);

    const OperatorSources &sources() const { return m_sources; }
    const std::vector<OperatorLine> &lines() const { return m_lines; }

    // The line an account's code opens with: the first built-in entry with that ShortName,
    // replaced by a plug-in with it (the last one wins), else the first line whose
    // servers.ini section has it, else the first line. Letter case is ignored; an empty code
    // matches nothing.
    int lineFor(const QString &code) const;

    // The hint of a line, looked up by its text as the dialog shows it (built-in entries
    // first, then plug-ins, then servers.ini sections). rowAddress is the account's AddUrl.
    OperatorLineHint hintFor(const QString &text, const QString &rowAddress) const;

    bool isLanB(const QString &text) const { return !text.isEmpty() && text == m_sources.lanBLongName; }

    // The warning that keeps the dialog open when OK is pressed on the first tab; empty
    // when it may close.
    QString checkChosen(const QString &text, const QString &address) const;

private:
    OperatorSources m_sources;
    std::vector<OperatorLine> m_lines;
};

// The warning that keeps the dialog open when OK is pressed on the second tab; empty when
// it may close (the query string may stay empty).
QString CheckCustomDefinition(const TCustomOperator &definition);

// A span of text to mark: the first "[login]" and the first "[password]", letter case
// ignored; later occurrences are not marked.
struct TextMark
{
    int start = 0;
    int length = 0;
    bool operator==(const TextMark &o) const { return start == o.start && length == o.length; }
};
std::vector<TextMark> PlaceholderMarks(const QString &text);

// How one list line is drawn.
struct OperatorLineLook
{
    QColor text;
    QColor background; // invalid: the list's own brush
    bool bold = false;
    int textLeft = 5;
    bool picture = false; // a plug-in icon (built-in pictures are not drawn)
};

OperatorLineLook LookOf(const OperatorLine &line, const OperatorSources &sources, bool selected);

// The rule tab's controls that can be used: the between edits, the expression edit, the
// two method buttons.
struct RuleControlsState
{
    bool between = false;
    bool regExpr = false;
    bool method = false;
};
RuleControlsState RuleControlsFor(bool enabled, bool betweenChecked);

} // namespace sdm
