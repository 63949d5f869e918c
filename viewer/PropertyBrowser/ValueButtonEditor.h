#pragma once
// The editor of values chosen in a dialog (colours, fonts): the value's text and a "..."
// button that asks for a new value. GUI thread only.
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

class ValueButtonEditor : public QWidget {
    Q_OBJECT
public:
    // `choose` gets the current value and gives the new one, or none when cancelled.
    using Chooser = std::function<std::optional<QVariant>(const QVariant& current, QWidget* parent)>;

    ValueButtonEditor(Chooser choose, QWidget* parent = nullptr);

    void setValue(const QVariant& value, const QString& text);
    QVariant value() const { return m_value; }
    QString text() const;

signals:
    void valueChanged(const QVariant& value);

public slots:
    // What the button does.
    void chooseValue();

private:
    Chooser m_choose;
    QVariant m_value;
    QLabel* m_label;
};
