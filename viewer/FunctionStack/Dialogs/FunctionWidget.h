#pragma once
// One row of the function-stack widget: a tool's name above its first status text.
// GUI thread only.
#include <QWidget>

class QLabel;

class FunctionWidget : public QWidget {
    Q_OBJECT
public:
    explicit FunctionWidget(QWidget* parent = nullptr);
    void setName(const QString& name);
    void setStatus(const QString& status);
    QString name() const;
    QString status() const;

private:
    QLabel* m_labelTitle;
    QLabel* m_labelStatus;
};
