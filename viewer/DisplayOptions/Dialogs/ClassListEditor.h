#pragma once
// What the cloud and model editors of the display-mode dock share: the view being edited,
// the list of class items (a click anywhere on an item toggles it; its icon shows the
// class's colour in the class palette) and the list's context menu ("Invert selection",
// "Select none", "Select all"). GUI thread only.
#include <QSet>
#include <QVector>
#include <QWidget>

class IDisplayViews;
class QListWidget;
class QListWidgetItem;
class QAction;
class ViewDisplayOptions;

class ClassListEditor : public QWidget {
    Q_OBJECT
public:
    // The data of the context menu's actions.
    enum Selection { InvertSelection = 0, SelectNone = 1, SelectAll = 2 };

    ClassListEditor(IDisplayViews& views, QWidget* parent);

    int viewId() const { return m_viewId; }
    QListWidget* classList() const { return m_list; }
    // Applies one of the context menu's choices to every item, one item at a time.
    void selectClasses(int selection);
    // `before` with the listed classes set as their items are: a class the list does not
    // hold (not in the data yet) keeps its state, so one that appears later is shown
    // unless it was hidden on its own.
    QSet<quint16> classesAfterChecks(const QSet<quint16>& before) const;

public slots:
    void buildActualClassesList(QVector<int> classesList);

protected:
    // The options of the view being edited; null without a view.
    ViewDisplayOptions* options() const;
    void setViewId(int viewId) { m_viewId = viewId; }
    // The classes of the view shown as checked (cloud or model classes).
    virtual QSet<quint16> viewClasses() const = 0;
    // Fills the list; checked items follow the view's classes.
    void fillClassList(const QVector<int>& classesList);
    // Called for a change of an item's check state.
    virtual void classesChanged() = 0;
    void setList(QListWidget* list);

    IDisplayViews& m_views;

private slots:
    void customMenuListWidget(const QPoint& at);
    void trig_customMenuListWidget(QAction* action);
    void onClassListItemClicked(QListWidgetItem* item);

private:
    QListWidget* m_list = nullptr;
    int m_viewId = 0;
};

// The class numbers present in the loaded clouds and downloads.
QVector<int> presentClasses();
