#pragma once
// The main window's "Cross Section" dock: the destination view of the next section, the
// length and width fixed by their padlocks or following the newest section of that view
// (editing them then resizes it), and the forward/backward and left/right steps with the
// fast/slow ratio by which the tool bar's buttons and the "Move" command step the section.
// It edits a copy of the application's cross-section settings and publishes it back; it
// shows what the section and profile tools publish while the user draws.
//
// The destination combo keeps each view's id as item data; the texts are the renderer's
// view names ("View 1" to "View 4"). GUI thread only.
#include "Common/CrossSectionSettings.h"
#include "CrossSections/SectionToolParts.h"

#include <QDockWidget>
#include <QMap>

class CrossSectionManager;
class IViewManager;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QShowEvent;
class SpaceDoubleSpinBox;

class CrossSectionDock : public QDockWidget, public ISectionToolDock {
    Q_OBJECT
public:
    CrossSectionDock(CrossSectionManager& manager, IViewManager& views, QWidget* parent = nullptr);
    ~CrossSectionDock() override;

    // The application's settings into the dock's copy and the controls.
    void updateForms();
    void setAction(QAction*) {}
    void setFromViewport(int viewId) override;
    bool isWidthSet() const override;
    // One step of the section by a direction word ("Forward", "FastLeft", "SlowBackward",
    // ...), in English or in the dock's language; an unknown word moves nothing.
    void moveClick(const QString& direction);
    QComboBox* getComboDestView() const { return comboDestView; }
    const CrossSectionSettings& data() const { return m_data; }

    // The English direction words, as hot-key files and the "Move" command give them.
    static const QStringList& directionWords();

signals:
    void replaceActionToCrossSection();
    void replaceActionToBrokenSection();
    // The destination combo was refilled.
    void comboDestViewContentUpdate();

public slots:
    void ControlsToData() override;
    // A destination or a padlock was chosen: sizes follow the newest section unless locked.
    void changeViewportData();
    void crossSectionOutput(const FunctionOutputValues& values) override;
    // Views opened or closed: the combo is refilled and its first view chosen.
    void viewVisibilityChanged(const QMap<int, QString>& views);

private slots:
    void removeLastClip();
    void removeClip();
    void changeLenght();
    void changeWidth();
    void changeAngle() { ControlsToData(); }
    void changeCrossSectionBBVisible(bool visible);
    void choseCorrectElements(bool brokenSection);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    // The sizes and steps are in the coordinates' own unit: their labels name it.
    void showUnit();
    void PropagateDataToApplication();
    void DataToControls();
    void setDestCombo(const QMap<int, QString>& views);
    void connectControls();
    void disconnectControls();
    int currentComboViewId() const;

    CrossSectionManager& manager;
    IViewManager& views;
    CrossSectionSettings m_data;
    QComboBox* comboDestView = nullptr;
    QCheckBox* cbUseLen = nullptr;
    QLabel* labelFB = nullptr;
    QLabel* labelLR = nullptr;
    QCheckBox* cbUseWidth = nullptr;
    SpaceDoubleSpinBox* spinLength = nullptr;
    SpaceDoubleSpinBox* spinWidth = nullptr;
    SpaceDoubleSpinBox* spinStepFB = nullptr;
    SpaceDoubleSpinBox* spinStepLR = nullptr;
    SpaceDoubleSpinBox* spinFastRatio = nullptr;
    QList<QMetaObject::Connection> controlConnections;
};
