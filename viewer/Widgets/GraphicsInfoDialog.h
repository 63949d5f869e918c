#pragma once
// The graphics information dialog: the probe's text, general or detailed as the radio
// buttons choose. GUI thread only; the detailed lines query the driver, so the main
// window's OpenGL context should be current when the dialog refreshes for real values.
#include <QDialog>

class GraphicCardInfo;
class QPlainTextEdit;
class QRadioButton;

class GraphicsInfoDialog : public QDialog {
    Q_OBJECT
public:
    // `info` is the probe to show; the program's is g_gpuInfo.
    explicit GraphicsInfoDialog(QWidget* parent = nullptr, GraphicCardInfo* info = nullptr);

    QPlainTextEdit* textField() const { return m_text; }
    QRadioButton* generalButton() const { return m_general; }
    QRadioButton* detailedButton() const { return m_detailed; }

private slots:
    void refresh();

private:
    GraphicCardInfo* m_info;
    QPlainTextEdit* m_text = nullptr;
    QRadioButton* m_general = nullptr;
    QRadioButton* m_detailed = nullptr;
};
