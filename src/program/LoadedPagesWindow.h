#pragma once
// "Загруженная информация по телефону": the pages kept by an account's last query, one at a
// time, in a browser that runs no page script, follows no link and loads nothing from the
// network (the pages are the operators' markup, not to be trusted), the last page first.

#include "query/LoadedPageText.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QRadioButton;
class QWebEngineProfile;
class QWebEngineView;

namespace sdm {

struct AppContext;
struct WindowOpeners;

class TfrmLoadedPages : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLoadedPages(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmLoadedPages() override;

    // The account's pages; shows the last one.
    void setPages(const QString &header, const QStringList &pages);
    void showPage(int i);
    int current() const { return m_current; }
    QWebEngineView *view() const { return m_view; }
    // Requests the page tried to make and that were refused (scripts, images, links).
    int blockedRequests() const;
    // The save dialog (replaceable in tests).
    std::function<QString(const QString &proposed)> chooseFile;

private:
    void save();
    PageCodePage codePage() const;

    AppContext &m_ctx;
    QString m_header;
    QStringList m_pages;
    int m_current = 0;
    QLabel *m_headerLabel = nullptr;
    QLabel *m_pageLabel = nullptr;
    QRadioButton *m_win1251 = nullptr;
    QRadioButton *m_utf8 = nullptr;
    QRadioButton *m_koi8 = nullptr;
    QPushButton *m_showTags = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    class Source;
    Source *m_source = nullptr;
    quint64 m_shown = 0; // showings so far, for the document's address
    class Guard;
    Guard *m_guard = nullptr;
};

// Fills WindowOpeners::loadedPages: "Посмотреть загруженные страницы" of the balance table.
void SetLoadedPagesOpener(WindowOpeners &openers, AppContext &ctx);

} // namespace sdm
