/*
 * Lets the user pick a view and keeps two editors, one for clouds and one for the model, pointed
 * at that view. A new selector text is turned into viewId, and updateDisplayMode then hands that
 * id to both editors. addView rebuilds the selector with its signal disconnected, so a new view
 * appears in the list without moving the user off the view being edited. Until a view has been
 * listed, viewId stays 0.
 */
#include "DisplayOptions/Dialogs/DisplayModeDock.h"

#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/ModelDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/ClassListEditor.h"
#include "DisplayOptions/IDisplayViews.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DisplayModeDock::DisplayModeDock(IDisplayViews& views, IDisplayDialogs& dialogs, QWidget* parent)
    : QDockWidget(tr("Display mode"), parent), m_views(views)
{
    setObjectName(QStringLiteral("DisplayModeDock"));
    auto* contents = new QWidget(this);
    auto* layout = new QVBoxLayout(contents);
    auto* selectorRow = new QHBoxLayout;
    selectorRow->addWidget(new QLabel(tr("View id:"), contents));
    m_viewCB = new QComboBox(contents);
    m_viewCB->setObjectName(QStringLiteral("viewCB"));
    selectorRow->addWidget(m_viewCB, 1);
    layout->addLayout(selectorRow);
    layout->addWidget(new QLabel(tr("Clouds display mode:"), contents));
    cdw = new CloudDisplayModeWidget(views, contents);
    layout->addWidget(cdw, 1);
    layout->addWidget(new QLabel(tr("Model display mode:"), contents));
    mdw = new ModelDisplayModeWidget(views, dialogs, contents);
    layout->addWidget(mdw, 1);
    setWidget(contents);
    resize(335, 466);
    connectSelector();
}

void DisplayModeDock::connectSelector()
{
    // The handle is kept so that addView can cut exactly this link while the combo is refilled and
    // leave other listeners of the combo alone.
    m_selectorConnection =
        connect(m_viewCB, &QComboBox::currentTextChanged, this, &DisplayModeDock::on_viewCB_currentTextChanged);
}

void DisplayModeDock::setWholeModelLoader(IWholeModelLoader* loader)
{
    mdw->setWholeModelLoader(loader);
}

void DisplayModeDock::updateDisplayMode()
{
    cdw->setView(viewId);
    mdw->setView(viewId);
}

void DisplayModeDock::addView(int newViewId, int parentViewId)
{
    const QString remembered = m_viewCB->currentText();
    // The options are copied before the editors can be refreshed below, so they never show the new
    // view with its own initial values. Either pointer may be null, and then nothing is copied.
    if (parentViewId != 0) {
        ViewDisplayOptions* to = m_views.displayOptions(newViewId);
        ViewDisplayOptions* from = m_views.displayOptions(parentViewId);
        if (to && from)
            *to = *from;
    }
    // clear() and the first addItem() both change the current text. With the slot still linked,
    // the refill would switch viewId to the first view on the way.
    disconnect(m_selectorConnection);
    m_viewCB->clear();
    for (int id : m_views.viewIds())
        m_viewCB->addItem(tr("View") + QLatin1Char(' ') + QString::number(id));
    const int kept = m_viewCB->findText(remembered);
    // The remembered view needs no refresh because viewId still matches it. Otherwise the slot is
    // called by hand, since its link is cut, and takes the first view in the list.
    if (!remembered.isEmpty() && kept >= 0)
        m_viewCB->setCurrentIndex(kept);
    else
        on_viewCB_currentTextChanged(m_viewCB->currentText());
    connectSelector();
}

void DisplayModeDock::on_viewCB_currentTextChanged(const QString& text)
{
    // An empty text means the combo has no entry, and the last viewId is kept.
    if (text.isEmpty())
        return;
    // Views are numbered 1 to 4: the last character is the id.
    viewId = text.right(1).toInt();
    updateDisplayMode();
}

void DisplayModeDock::classesChanged(QVector<int>)
{
    // Either list's report: both lists show the classes of the clouds and the downloads.
    const QVector<int> classes = presentClasses();
    cdw->buildActualClassesList(classes);
    mdw->buildActualClassesList(classes);
}
