#pragma once
// The display-mode dock's editor of a view's clouds: their display mode and the classes
// shown. GUI thread only.
#include "DisplayOptions/Dialogs/ClassListEditor.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include <QList>
#include <QPair>
#include <QString>

class QComboBox;

class CloudDisplayModeWidget : public ClassListEditor {
    Q_OBJECT
public:
    explicit CloudDisplayModeWidget(IDisplayViews& views, QWidget* parent = nullptr);

    // Edits the view (its classes listed from the loaded data, its mode selected).
    void setView(int viewId);
    QComboBox* modeCombo() const { return m_modeCombo; }
    // The texts of the modes, in the combo box's order.
    static QList<QPair<QString, ExtndDisplayMode>> modeToName();

protected:
    QSet<quint16> viewClasses() const override;
    void classesChanged() override;

private slots:
    void on_cloudClassList_itemChanged(QListWidgetItem* item);
    void cloudDisplayCB_currentIndexChanged(int index);

private:
    QComboBox* m_modeCombo;
    QMetaObject::Connection m_modeConnection;
};
