#pragma once
// Lists the classes a class-list property offers ("2. Ground"): with check boxes to choose
// any number of them, or as plain rows to pick one. GUI thread only.
#include <QDialog>
#include <QString>

namespace Ui {
class ClassesEditDialog;
}

class ClassesEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClassesEditDialog(bool singleClass, QWidget* parent = nullptr);
    ~ClassesEditDialog() override;

    // One row per id of `range` (blank-separated), in order.
    void setRange(const QString& range);
    // Checks the rows of the ids in `val` (single: makes the first of them current).
    void setValue(const QString& val);
    // The checked ids in list order (single: the current row's id; empty without one).
    QString getValue() const;

private:
    void addClassItem(int classId, const QString& name);
    static int rowId(const QString& rowText);

    Ui::ClassesEditDialog* ui;
    bool singleClass;
};
