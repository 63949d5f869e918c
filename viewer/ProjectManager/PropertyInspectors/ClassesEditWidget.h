#pragma once
// The editor of a class-list property: the value text and a "..." button that opens the
// class chooser. It reports a chosen value that differs from the shown one. GUI thread only.
#include <QString>
#include <QWidget>

namespace Ui {
class ClassesEditWidget;
}

class ClassesEditWidget : public QWidget {
    Q_OBJECT
public:
    explicit ClassesEditWidget(bool singleClass, QWidget* parent = nullptr);
    ~ClassesEditWidget() override;

    void setValue(const QString& value);
    QString value() const;
    void setRange(const QString& ids) { range = ids; }

signals:
    void valueChanged(QString value);

private slots:
    void on_pushButton_clicked();

private:
    Ui::ClassesEditWidget* ui;
    bool singleClass;
    QString range;
};
