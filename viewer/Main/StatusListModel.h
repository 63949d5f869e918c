#pragma once
// The "Status" dialog: the history of the status bar's information line, newest first,
// in a list whose rows cannot be edited, each shown whole (wrapped to the list's width). The
// main window fills it with a copy of its history; nothing done here changes the history.
// GUI thread only.
#include <QDialog>
#include <QStringList>

class QListView;

class StatusListModel : public QDialog {
    Q_OBJECT
public:
    explicit StatusListModel(QWidget* parent = nullptr);

    void setMsgs(const QStringList& messages);
    QListView* listView() const { return m_list; }

private:
    QListView* m_list = nullptr;
};
