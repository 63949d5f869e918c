// The window's actions reach their slots: the form's entries, the tool bars' buttons and
// the check boxes of the side panel.
#include "Main/MainWindow.h"

#include "Main/MainWindowForm.h"

#include "ProjectManager/ProjectManagerWidget.h"
#include "Widgets/QAdvancedPushButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QToolBar>

#include <array>

// Ties each command source to its slot by hand. The form, crossSecToolBar, comboDestViewCpy,
// sendCoordsAction and projectMngr must exist before this runs, because the connections take their
// pointers as they are now. Run it once per window: a second call would add a second set of
// connections, and one click would then run its slot twice.
void MainWindow::connectActions()
{
    Ui::MainWindow& f = *ui;
    // Project files and cache.
    connect(f.actionClear_Project_Data, &QAction::triggered, this, &MainWindow::on_actionClear_Project_Data_triggered);
    connect(f.actionOpen_configuration, &QAction::triggered, this, &MainWindow::loadConfig);
    connect(f.actionSave_configuration, &QAction::triggered, this, &MainWindow::saveConfig);
    connect(f.actionSave_project_as, &QAction::triggered, this, &MainWindow::saveConfigAs);
    connect(f.actionExport_project, &QAction::triggered, this, &MainWindow::exportConfig);
    connect(f.actionOpen_point_cloud, &QAction::triggered, this, &MainWindow::addCloud);
    connect(f.actionOpen_image, &QAction::triggered, this, &MainWindow::addImage);
    connect(f.actionOpen_WMS, &QAction::triggered, this, &MainWindow::addWMS);
    connect(f.actionClear_cache, &QAction::triggered, this, &MainWindow::clearCache);

    // Views and layouts.
    connect(f.actionSplitView, &QAction::triggered, this, &MainWindow::splitViewVertical);
    connect(f.actionSplit_view_horizontal, &QAction::triggered, this, &MainWindow::splitViewHorizontal);
    // The position in this list is the layout number: the lambda copies i, so the third action
    // calls autoSplitFunc(2). Reordering the list changes which layout an entry produces. Passing
    // the window as context ends the connection when the window goes.
    const QList<QAction*> autoSplits = f.autoSplitActions();
    for (int i = 0; i < autoSplits.size(); ++i)
        connect(autoSplits.at(i), &QAction::triggered, this, [this, i] { autoSplitFunc(short(i)); });
    // The two signals differ. A change of the check mark sends toggled even when code makes it,
    // while triggered comes from a click, a shortcut or trigger(). On a click the check mark
    // changes first, so perspectiveToggled runs before on_actionView_perspective_triggered.
    connect(f.actionView_perspective, &QAction::toggled, this, &MainWindow::perspectiveToggled);
    connect(f.actionView_perspective, &QAction::triggered, this, &MainWindow::on_actionView_perspective_triggered);
    // The display options dock reaches this same slot through publishBBoxDisplayRequest, so
    // showSceneBoundingBox has two callers. Setting the box from code also runs it if the state
    // really changes.
    connect(f.checkBoxDisplaySceneBoundingBox, &QCheckBox::toggled, this, &MainWindow::showSceneBoundingBox);
    connect(f.checkBoxDisplaySceneBoundingSphere, &QCheckBox::toggled, this, &MainWindow::showSceneBoundingSphere);

    // Tools.
    connect(f.actionDistance_3D, &QAction::triggered, this, &MainWindow::distance3D);
    connect(f.actionArea_2D, &QAction::triggered, this, &MainWindow::area2D);
    connect(f.actionElevation, &QAction::triggered, this, &MainWindow::on_actionElevation_triggered);
    connect(f.actionDefine_camera, &QAction::triggered, this, &MainWindow::defineCamera);
    connect(f.actionCross_section, &QAction::triggered, this, &MainWindow::crossProfile);
    connect(f.actionBroken_cross, &QAction::triggered, this, &MainWindow::on_actionBroken_cross_triggered);
    connect(f.actionBroken_cross_section, &QAction::triggered, this, &MainWindow::brokenCrossProfile);
    connect(f.actionPlace_point_marker, &QAction::triggered, this, &MainWindow::placePointMarker);
    connect(f.actionPlace_shape_marker, &QAction::triggered, this, &MainWindow::placeShapeMarker);
    connect(f.actionDelete_marker, &QAction::triggered, this, &MainWindow::deleteMarker);
    connect(f.actionDelete_all_markers, &QAction::triggered, this, &MainWindow::on_actionDelete_all_markers_triggered);
    connect(f.actionHaircross, &QAction::triggered, this, &MainWindow::on_actionHaircross_triggered);
    // snapControlClick triggers this action rather than calling the slot, so the check mark and
    // the slot stay in step; centerViewClick does the same for the entry below.
    connect(f.actionSnap_control, &QAction::triggered, this, &MainWindow::on_actionSnap_control_triggered);
    connect(f.actionCenterOnPoint, &QAction::triggered, this, &MainWindow::on_actionCenterOnPoint_triggered);

    // The cross-section tool bar: its four move buttons in the order Back, Forward, Left,
    // Right, and the copy of the dock's destination combo.
    const QList<QAdvancedPushButton*> moves = crossSecToolBar->findChildren<QAdvancedPushButton*>();
    // Paired with the buttons purely by position. Changing the order in which the tool bar gets
    // its buttons means changing this table too, or a button would move the section in the wrong
    // direction.
    const std::array<void (MainWindow::*)(char), 4> moveSlots = {
        &MainWindow::trig_actionMoveBack, &MainWindow::trig_actionMoveForw, &MainWindow::trig_actionMoveLeft,
        &MainWindow::trig_actionMoveRight};
    // Stops at the shorter of the two lists: a fifth button would stay unconnected, and with three
    // buttons the last slot would have no sender.
    for (int i = 0; i < moves.size() && i < int(moveSlots.size()); ++i)
        connect(moves.at(i), &QAdvancedPushButton::clickWithModifier, this, moveSlots[size_t(i)]);
    // QComboBox sends activated for a user's choice and not when code sets the current index, so
    // bringing the copy in line with the dock's combo does not run this slot.
    connect(comboDestViewCpy, &QComboBox::activated, this, &MainWindow::activated_comboDestViewCpy);

    // Settings and information.
    connect(f.action_Settings, &QAction::triggered, this, &MainWindow::on_action_Settings_triggered);
    connect(f.actionSelect_coordinate_system, &QAction::triggered, this, &MainWindow::chooseCoordinateSystem);
    connect(f.actionCloud_point, &QAction::triggered, this, &MainWindow::optionsCloudPoint);
    connect(f.actionCreate_density_map, &QAction::triggered, this, &MainWindow::on_actionCreate_density_map_triggered);
    connect(f.actionHot_Keys, &QAction::triggered, this, &MainWindow::on_actionHot_Keys_triggered);
    connect(f.actionIndex, &QAction::triggered, this, &MainWindow::helpIndex);
    connect(f.actionShow_graphic_card_information, &QAction::triggered, this,
            &MainWindow::on_actionShow_graphic_card_information_triggered);

    // Mission, media and the command link.
    connect(f.actionShow_data_on_trajectory_point, &QAction::triggered, this,
            &MainWindow::on_actionShow_data_on_trajectory_point_triggered);
    // The second connection on this action follows the checked state, so the slot also hears of a
    // change made with setChecked, where triggered stays silent.
    connect(f.actionShow_data_on_trajectory_point, &QAction::toggled, this,
            &MainWindow::actionShow_data_on_trajectory_point_setActive);
    connect(f.actionView_movie_file, &QAction::triggered, this, &MainWindow::playMovie);
    connect(f.actionView_image_file, &QAction::triggered, this, &MainWindow::showImage);
    connect(f.actionReset_Windows_positions, &QAction::triggered, this, &MainWindow::resetWindowsPositions);
    connect(sendCoordsAction, &QAction::triggered, this, &MainWindow::sendViewCoords);
    // The sender here is the project panel and not an action, so createDocks has to come before
    // connectActions.
    connect(projectMngr, &ProjectManagerWidget::startServerDownload, this,
            &MainWindow::getVexalServerAreaDefineTrigger);
}
