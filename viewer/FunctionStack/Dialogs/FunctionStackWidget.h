#pragma once
// Shows the names of the stacked tools in the main window, newest on top and the only one
// enabled; follows the stack's functionPushed and functionPopped one for one. GUI thread only.
#include <QWidget>

class FunctionWidget;
class QVBoxLayout;

class FunctionStackWidget : public QWidget {
    Q_OBJECT
public:
    explicit FunctionStackWidget(QWidget* parent = nullptr);

    // The rows, newest first.
    QList<FunctionWidget*> rows() const;

public slots:
    void pushFunction(const QString& name, const QString& initialStatus);
    void popFunction();

private:
    QVBoxLayout* m_layout; // item 0 is the spacer that keeps the rows at the bottom
};
