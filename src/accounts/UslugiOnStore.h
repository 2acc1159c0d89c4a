#pragma once
// "UslugiOn.ini": the services lists fetched from the operators' cabinets. Section
// "LastRequest" holds, per login, the time of the last services request (yyyymmddhhnnss);
// section "List_" + login holds the account's services text, one line per line. The login
// stands there in its key form (ServicesKey).

#include "util/IniFile.h"

#include <QDateTime>
#include <QString>

namespace sdm {

class UslugiOnStore
{
public:
    static const QString kFileName; // "UslugiOn.ini"

    explicit UslugiOnStore(const QString &path);

    // Reads the file; a missing file is an empty store.
    void load();
    // Writes the store to disk atomically. Throws SdmError.
    void flush();

    // The stored text of LastRequest/login, empty when absent.
    QString lastRequestText(const QString &login) const;
    // The time of the last services request; an invalid QDateTime when absent. A text that is
    // not 14 characters long raises "Длина должна составлять 14 символов!".
    QDateTime lastRequest(const QString &login) const;
    QString services(const QString &login) const; // lines joined with CR LF
    bool hasServices(const QString &login) const;

    // A services list arrived: LastRequest/login := now, the "List_" section replaced by
    // the text, the file written. Throws SdmError ("UslugiOnStore.StoreServices -- > ").
    void storeServices(const QString &login, const QString &servicesText, const QDateTime &now);

    const IniFile &ini() const { return m_ini; }

private:
    IniFile m_ini;
};

// A login as a key of the file. Plain logins stay as they are, so older files keep
// working; one the INI syntax would cut, hide or trim (an "=", a leading ";", "[" or "%",
// blanks at the ends, characters cp1251 cannot hold) becomes "%" and the login with those
// characters as "%XX" or "%uXXXX" (hexadecimal code), which no plain login starts with.
QString ServicesKey(const QString &login);
QString LoginOfServicesKey(const QString &key);

QString FormatServicesTime(const QDateTime &t);   // yyyymmddhhnnss
QDateTime ParseServicesTime(const QString &text); // raises on a wrong length; invalid when unreadable

} // namespace sdm
