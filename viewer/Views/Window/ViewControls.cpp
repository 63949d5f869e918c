/*
 * Paints a view's title bar into the frame and turns mouse events on it into menu requests.
 * renderTitleBar makes the bar on first use, picks the buttons that fit and draws both widget
 * trees; mousePressEvent hands the mouse to the button at that spot. A button's clicked signal
 * passes through a signal mapper, which adds the view id, to a slot that makes the view current
 * and emits a request. These steps share the map of bars by view id, and a view without a bar
 * takes no mouse event.
 */
#include "Views/Window/ViewControls.h"

#include "Views/View.h"
#include "Views/Window/IViewControlsHost.h"

#include <QApplication>
#include <QDebug>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>

namespace {

// The cloud (or model) display mode as the title bar names it; empty for a mode that has
// no name there.
QString modeName(ExtndDisplayMode mode, bool model)
{
    switch (mode) {
    case EDM_NONE:
        return ViewControls::tr("None");
    case EDM_SOLID:
        return model ? ViewControls::tr("Solid") : QString();
    case EDM_RGB:
        return ViewControls::tr("RGB");
    case EDM_CLASS:
        return ViewControls::tr("Classification");
    case EDM_ELEVATION:
        return ViewControls::tr("Elevation");
    case EDM_INTENSITY:
        return ViewControls::tr("Intensity");
    case EDM_MIX:
        return ViewControls::tr("Mix");
    case EDM_DEDICATED:
        return ViewControls::tr("File color");
    }
    return {};
}

// A mode without a name leaves the button's text as it was and only logs: solid gives "M:Solid" on
// the model button but changes nothing on the cloud button.
void setModeText(QPushButton* button, const QString& prefix, ExtndDisplayMode mode, bool model)
{
    const QString name = modeName(mode, model);
    if (name.isEmpty())
        qDebug() << "View controls unexpected controls";
    else
        button->setText(prefix + name);
}

} // namespace

ViewControls::ViewControls(IViewControlsHost& host)
    : host(host),
      viewButtonSignalMapper(new QSignalMapper(this)),
      cameraButtonSignalMapper(new QSignalMapper(this)),
      projectionButtonSignalMapper(new QSignalMapper(this)),
      zoomButtonSignalMapper(new QSignalMapper(this)),
      linkButtonSignalMapper(new QSignalMapper(this)),
      closeButtonSignalMapper(new QSignalMapper(this)),
      showHiddenMenuSignalMapper(new QSignalMapper(this)),
      displayModeButtonSignalMapper(new QSignalMapper(this)),
      modelDisplayModeButtonSignalMapper(new QSignalMapper(this)),
      removeCSSignalMapper(new QSignalMapper(this))
{
    // mappedInt carries the view id that ensureTitleBar maps to the sending button, so one slot
    // per kind of button serves the bars of several views.
    connect(viewButtonSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::viewButtonClicked);
    connect(cameraButtonSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::cameraButtonClicked);
    connect(projectionButtonSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::projectionButtonClicked);
    connect(zoomButtonSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::zoomButtonClicked);
    connect(linkButtonSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::linkButtonClicked);
    connect(closeButtonSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::closeButtonClicked);
    connect(showHiddenMenuSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::showHiddenMenuClicked);
    connect(displayModeButtonSignalMapper, &QSignalMapper::mappedInt, this,
            &ViewControls::displayModeButtonClicked);
    connect(modelDisplayModeButtonSignalMapper, &QSignalMapper::mappedInt, this,
            &ViewControls::modelDisplayModeButtonClicked);
    connect(removeCSSignalMapper, &QSignalMapper::mappedInt, this, &ViewControls::crossSectionButtonClicked);
}

ViewControls::~ViewControls() = default;

TitleBar& ViewControls::ensureTitleBar(const View& view)
{
    const int id = view.getViewId();
    if (TitleBarPtr existing = titleBars.value(id))
        return *existing;
    auto bar = TitleBarPtr::create(view);
    const QList<QPair<QPushButton*, QSignalMapper*>> wiring{
        {bar->viewButton, viewButtonSignalMapper},
        {bar->cameraButton, cameraButtonSignalMapper},
        {bar->projectionButton, projectionButtonSignalMapper},
        {bar->zoomButton, zoomButtonSignalMapper},
        {bar->linkButton, linkButtonSignalMapper},
        {bar->closeButton, closeButtonSignalMapper},
        {bar->showHiddenMenuButton, showHiddenMenuSignalMapper},
        {bar->displayModeButton, displayModeButtonSignalMapper},
        {bar->modelDisplayModeButton, modelDisplayModeButtonSignalMapper},
        {bar->removeCS, removeCSSignalMapper},
    };
    for (const auto& [button, mapper] : wiring) {
        // qOverload<> picks the map() without arguments, which finds the id by the signal's
        // sender; setMapping therefore has to name the same button.
        connect(button, &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(button, id);
    }
    titleBars.insert(id, bar);
    return *bar;
}

// --- painting ---

void ViewControls::renderTitleBar(QPainter& painter, View& view, const QPoint& pos)
{
    TitleBar& bar = ensureTitleBar(view);
    // Buttons are chosen before the layout runs, since hidden ones take no room in it.
    fitButtons(bar);
    const int w = view.width();
    bar.rootWidget->setGeometry(0, 0, w, kTitleBarHeight);
    // The tree is not shown as a window, so its layout is activated by hand to place the buttons
    // at once; mouse events and menus later use these places.
    bar.rootWidget->layout()->activate();
    bar.rootWidget->render(&painter, pos);
    const int closeWidth = bar.closeButtonRootWidget->width();
    bar.closeButtonRootWidget->layout()->activate();
    // Drawn second, over the right end of the bar: with pos.x 400, a view 800 wide and a close
    // tree 20 wide it starts at 1180.
    bar.closeButtonRootWidget->render(&painter, QPoint(pos.x() + w - closeWidth, pos.y()));
}

// Each button is measured with the text it holds when its turn comes: the view, camera,
// projection and cross-section buttons before their new text is set (a longer text counts
// from the next paint on), the display-mode, model-mode and link buttons after. The first
// button that does not fit hides itself and every one after it, and the ">>" button shows.
void ViewControls::fitButtons(TitleBar& bar)
{
    const View& view = bar.view;
    const int w = view.width();
    for (QPushButton* b : {bar.viewButton, bar.cameraButton, bar.projectionButton, bar.zoomButton, bar.linkButton,
                           bar.showHiddenMenuButton, bar.displayModeButton, bar.modelDisplayModeButton, bar.removeCS})
        b->hide();

    int used = bar.closeButtonRootWidget->width();
    const int moreWidth = TitleBar::buttonWidth(bar.showHiddenMenuButton);
    bool overflow = false;
    // Shows the button when it fits with `room` pixels left after it.
    auto place = [&](QPushButton* button, int room) {
        const int width = TitleBar::buttonWidth(button);
        // With w 200, used 80, a button of 70 and room 30 the sum is 180, so it shows and used
        // becomes 150. A next button of 30 gives 210 and sets overflow, after which even narrower
        // ones stay hidden.
        if (!overflow && used + width + room < w) {
            button->show();
            used += width;
            return true;
        }
        overflow = true;
        return false;
    };

    if (place(bar.viewButton, moreWidth))
        bar.viewButton->setText(tr("View %1").arg(view.getViewId()));
    if (place(bar.cameraButton, moreWidth))
        bar.cameraButton->setText(view.camera->getGivenDirectionName());
    if (place(bar.projectionButton, moreWidth))
        bar.projectionButton->setText(view.camera->getProjectionName());
    place(bar.zoomButton, moreWidth);
    setModeText(bar.displayModeButton, QStringLiteral("C:"), view.getDisplayOptions().getCloudDisplayMode(), false);
    place(bar.displayModeButton, moreWidth);

    const bool hasLink = host.getNumberOfViewports() > 1;
    const bool hasCS = host.viewShowsSection(view.getViewId());
    setModeText(bar.modelDisplayModeButton, QStringLiteral("M:"), view.getDisplayOptions().getModelDisplayMode(),
                true);
    // Room for the ">>" button is kept while another button may follow; the last candidate needs
    // only 3 pixels.
    place(bar.modelDisplayModeButton, hasLink || hasCS ? moreWidth : 3);
    bar.linkButton->setText(view.isLinked() ? tr("Link view ") + QString::number(view.getLinkViewId()) : tr("Link"));
    // With a single view the link button is not tried, so it stays hidden without raising
    // overflow.
    if (hasLink)
        place(bar.linkButton, hasCS ? moreWidth : 3);
    if (hasCS && place(bar.removeCS, 3))
        bar.removeCS->setText(tr("Cross section"));
    bar.showHiddenMenuButton->setVisible(overflow);
}

// --- mouse ---

bool ViewControls::mousePressEvent(QMouseEvent* event, int viewId)
{
    TitleBarPtr bar = titleBars.value(viewId);
    if (!bar)
        return false;
    const QPoint pos = event->position().toPoint();
    const int closeLeft = bar->view.width() - bar->closeButtonRootWidget->width();
    QWidget* target = nullptr;
    QPoint local;
    // Right of closeLeft the event goes to the close button without a hit test: for a view 800
    // wide and a close tree 20 wide, x 781 goes there and 780 to the main tree.
    if (pos.x() > closeLeft) {
        target = bar->closeButton;
        local = target->mapFrom(bar->closeButtonRootWidget, QPoint(pos.x() - closeLeft, pos.y()));
    } else {
        // childAt skips hidden widgets; where no child lies it returns null and the caller learns
        // that the event was not taken.
        target = bar->rootWidget->childAt(pos);
        if (!target)
            return false;
        local = target->mapFrom(bar->rootWidget, pos);
    }
    // The event is rebuilt because its position must be in the target's own coordinates. Its type
    // is kept, since a QPushButton emits clicked for the mouse only after both press and release.
    QMouseEvent forwarded(event->type(), QPointF(local), event->globalPosition(), event->button(), event->buttons(),
                          event->modifiers());
    return QApplication::sendEvent(target, &forwarded);
}

// --- clicks ---

TitleBar* ViewControls::clickedBar(int viewId)
{
    TitleBar* bar = titleBars.value(viewId).data();
    // The id is stored before the caller emits, so slots that ask getLastDataPointViewId already
    // get the clicked view. The map keeps the bar alive behind the raw pointer.
    if (bar)
        lastDataPointViewId = viewId;
    return bar;
}

QPoint ViewControls::menuPosition(const TitleBar& bar, const QPushButton* button) const
{
    const Viewport& viewport = bar.view.getViewportRect();
    const int left = button->mapTo(bar.rootWidget, QPoint(0, 0)).x();
    // The viewport counts y upward, so subtracting from the window height turns it to y down:
    // height 600, x from 400, top 577 and a button 50 into the bar give (452, 25). The height must
    // be current, or the menu shifts.
    return QPoint(viewport.getXMin() + left + 2, viewWindowHeight - viewport.getYMax() + 2);
}

void ViewControls::viewButtonClicked(int viewId)
{
    if (TitleBar* bar = clickedBar(viewId))
        emit viewMenuRequested(menuPosition(*bar, bar->viewButton));
}

void ViewControls::cameraButtonClicked(int viewId)
{
    if (TitleBar* bar = clickedBar(viewId))
        emit cameraMenuRequested(menuPosition(*bar, bar->cameraButton), bar->view.camera->getRotationLocked());
}

void ViewControls::projectionButtonClicked(int viewId)
{
    if (TitleBar* bar = clickedBar(viewId))
        emit projectionMenuRequested(menuPosition(*bar, bar->projectionButton));
}

void ViewControls::zoomButtonClicked(int viewId)
{
    if (TitleBar* bar = clickedBar(viewId))
        emit zoomMenuRequested(menuPosition(*bar, bar->zoomButton), bar->view.camera->getZoomLocked());
}

void ViewControls::linkButtonClicked(int viewId)
{
    if (TitleBar* bar = clickedBar(viewId))
        emit linkMenuRequested(menuPosition(*bar, bar->linkButton));
}

void ViewControls::displayModeButtonClicked(int viewId)
{
    qDebug() << "DisplayMenuReq";
    if (TitleBar* bar = clickedBar(viewId))
        emit displayModeMenuRequested(menuPosition(*bar, bar->displayModeButton));
}

void ViewControls::modelDisplayModeButtonClicked(int viewId)
{
    if (TitleBar* bar = clickedBar(viewId))
        emit modelDisplayModeMenuRequested(menuPosition(*bar, bar->modelDisplayModeButton));
}

void ViewControls::crossSectionButtonClicked(int viewId)
{
    if (TitleBar* bar = clickedBar(viewId))
        emit crossSectionMenuRequested(menuPosition(*bar, bar->removeCS));
}

void ViewControls::showHiddenMenuClicked(int viewId)
{
    TitleBar* bar = clickedBar(viewId);
    if (!bar)
        return;
    const Camera& camera = *bar->view.camera;
    // isHidden() tells what fitButtons decided; isVisible() would be false throughout, as the tree
    // itself is not shown. The link button also counts as hidden with a single view, and the
    // cross-section button when the view has no section.
    emit showHiddenButtonsMenuRequested(menuPosition(*bar, bar->showHiddenMenuButton), bar->viewButton->isHidden(),
                                        bar->cameraButton->isHidden(), bar->projectionButton->isHidden(),
                                        bar->zoomButton->isHidden(), bar->linkButton->isHidden(),
                                        bar->displayModeButton->isHidden(), bar->modelDisplayModeButton->isHidden(),
                                        camera.getRotationLocked(), camera.getZoomLocked(), bar->removeCS->isHidden());
}

void ViewControls::closeButtonClicked(int viewId)
{
    // The close is requested before the new picture, so slots connected directly have already
    // handled it when the views are asked to draw.
    if (clickedBar(viewId))
        emit viewCloseRequested(viewId);
    host.requestFullRenderAllViews();
}

void ViewControls::removeCrossSectionCLicked(int viewId)
{
    // Unlike the click slots, this leaves the current view as it is; an id without a title bar is
    // ignored.
    if (titleBars.contains(viewId))
        host.removeCrossSectionByViewId(viewId);
}

// --- lock marks ---

void ViewControls::setButtonLock(int viewId, QPushButton* TitleBar::*button, const char* property, bool locked)
{
    // A negative id, the default of the lock methods, means the current view, which is 1 until a
    // title-bar button is clicked.
    TitleBarPtr bar = titleBars.value(viewId < 0 ? lastDataPointViewId : viewId);
    // Without a bar there is nothing to mark; one made later takes its lock marks from the camera.
    if (!bar)
        return;
    QPushButton* target = (*bar).*button;
    target->setProperty(property, locked);
    // An empty rule makes the style sheet select on the changed property again.
    target->setStyleSheet(QStringLiteral("/**/"));
}
