#pragma once
// The "Property Inspector" dock: shows the browser of one inspector at a time, or an empty
// browser. Switching hides the browser shown before without destroying it: a browser shown
// once stays a child of the dock and keeps its expansion and column width. GUI thread only.
#include <QDockWidget>

class QtAbstractPropertyBrowser;
class QtTreePropertyBrowser;

class PropertyInspectorWidget : public QDockWidget {
    Q_OBJECT
public:
    explicit PropertyInspectorWidget(QWidget* parent = nullptr);
    // Lets go of the browser it shows: that one belongs to its inspector.
    ~PropertyInspectorWidget() override;

    // Null shows the empty browser.
    void setQtAbstractPropertyBrowser(QtAbstractPropertyBrowser* browser);
    // Tall enough for a cloud's properties without scrolling when the dock opens.
    QSize sizeHint() const override;

private:
    QtTreePropertyBrowser* emptyBrowser;
};
