#pragma once
// The display-mode dock's editor of a view's triangulated model: its display mode, the
// classes it is made of, its solid colour (only in "Solid"), the longest triangle side, and
// the preparation of the whole model. GUI thread only.
#include "DisplayOptions/Dialogs/ClassListEditor.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include <QList>
#include <QPair>
#include <QString>

class IDisplayDialogs;
class IWholeModelLoader;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

class ModelDisplayModeWidget : public ClassListEditor {
    Q_OBJECT
public:
    ModelDisplayModeWidget(IDisplayViews& views, IDisplayDialogs& dialogs, QWidget* parent = nullptr);

    void setView(int viewId);
    void setWholeModelLoader(IWholeModelLoader* loader) { m_models = loader; }
    static QList<QPair<QString, ExtndDisplayMode>> displayModeToName();

    QComboBox* modeCombo() const { return m_modeCombo; }
    QPushButton* colorButton() const { return m_colorButton; }
    QDoubleSpinBox* maxSideLengthEdit() const { return m_maxSide; }
    QPushButton* loadButton() const { return m_loadButton; }

protected:
    QSet<quint16> viewClasses() const override;
    void classesChanged() override;

private slots:
    void on_modelClassList_itemChanged(QListWidgetItem* item);
    void modelDisplayCB_currentIndexChanged(int index);
    void on_colorButton_clicked();
    void on_loadBtn_clicked();
    void on_maxSideLengthEdit_editingFinished();

private:
    void showSolidColor();

    IDisplayDialogs& m_dialogs;
    IWholeModelLoader* m_models = nullptr;
    QComboBox* m_modeCombo;
    QPushButton* m_colorButton;
    QDoubleSpinBox* m_maxSide;
    QPushButton* m_loadButton;
    QMetaObject::Connection m_modeConnection;
    QMetaObject::Connection m_itemConnection;
};
