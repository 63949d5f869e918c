#pragma once
// The "Display mode" dock: per view, how its clouds are coloured and which classes they
// show, and how its model is drawn. A view selector over the renderer's views and the two
// editors; a view made by a split gets a copy of its parent view's display options here.
// GUI thread only.
#include <QDockWidget>
#include <QString>
#include <QVector>

class CloudDisplayModeWidget;
class IDisplayDialogs;
class IDisplayViews;
class IWholeModelLoader;
class ModelDisplayModeWidget;
class QComboBox;

class DisplayModeDock : public QDockWidget {
    Q_OBJECT
public:
    DisplayModeDock(IDisplayViews& views, IDisplayDialogs& dialogs, QWidget* parent = nullptr);

    // Both editors show the current view's options again (after a command changed them).
    void updateDisplayMode();
    void setWholeModelLoader(IWholeModelLoader* loader);

    int currentViewId() const { return viewId; }
    QComboBox* viewSelector() const { return m_viewCB; }
    CloudDisplayModeWidget* cloudEditor() const { return cdw; }
    ModelDisplayModeWidget* modelEditor() const { return mdw; }

public slots:
    // A view was made (splitting `parentViewId`, 0 for the first view): it takes a copy of
    // its parent's display options, and the selector lists every view again.
    void addView(int viewId, int parentViewId);
    // The classes present in the loaded data changed.
    void classesChanged(QVector<int> classes);

private slots:
    void on_viewCB_currentTextChanged(const QString& text);

private:
    void connectSelector();

    IDisplayViews& m_views;
    CloudDisplayModeWidget* cdw;
    ModelDisplayModeWidget* mdw;
    QComboBox* m_viewCB;
    int viewId = 0;
    QMetaObject::Connection m_selectorConnection;
};
