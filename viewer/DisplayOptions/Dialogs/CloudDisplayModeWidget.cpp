/*
 * Edits one view's cloud display mode and visible classes, writing each change straight into the
 * view's options. setView loads the controls from the view; afterwards the combo box and the class
 * list report changes through their signals, and the handlers look the options up again each time,
 * doing nothing when there is no view. The mode table is the single source for both the combo's
 * order and the meaning of its texts.
 */
#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"

#include "DisplayOptions/IDisplayViews.h"

#include <QComboBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <stdexcept>

QList<QPair<QString, ExtndDisplayMode>> CloudDisplayModeWidget::modeToName()
{
    return {{tr("None"), EDM_NONE},           {tr("RGB"), EDM_RGB},     {tr("Elevation"), EDM_ELEVATION},
            {tr("Intensity"), EDM_INTENSITY}, {tr("Classification"), EDM_CLASS},
            {tr("Mix"), EDM_MIX},             {tr("File color"), EDM_DEDICATED}};
}

CloudDisplayModeWidget::CloudDisplayModeWidget(IDisplayViews& views, QWidget* parent)
    : ClassListEditor(views, parent), m_modeCombo(new QComboBox(this))
{
    m_modeCombo->setObjectName(QStringLiteral("cloudDisplayCB"));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("cloudClassList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_modeCombo);
    layout->addWidget(list);
    for (const auto& mode : modeToName())
        m_modeCombo->addItem(mode.first);
    setList(list);
    connect(list, &QListWidget::itemChanged, this, &CloudDisplayModeWidget::on_cloudClassList_itemChanged);
}

QSet<quint16> CloudDisplayModeWidget::viewClasses() const
{
    // Needs a view: the options are not tested here, and fillClassList calls this only when they
    // exist.
    return options()->getCloudClasses();
}

void CloudDisplayModeWidget::setView(int viewId)
{
    // The id goes first, because fillClassList reads the check states through it.
    setViewId(viewId);
    fillClassList(presentClasses());
    // Selecting the index below would otherwise call the slot and write the mode back into the
    // view. On the first call there is no connection yet and this does nothing.
    disconnect(m_modeConnection);
    // Stays -1, an empty combo box, without a view or when its mode is not in the table.
    int index = -1;
    if (ViewDisplayOptions* o = options()) {
        const auto modes = modeToName();
        for (int i = 0; i < modes.size(); ++i)
            if (modes[i].second == o->getCloudDisplayMode())
                index = i;
    }
    m_modeCombo->setCurrentIndex(index);
    m_modeConnection = connect(m_modeCombo, &QComboBox::currentIndexChanged, this,
                               &CloudDisplayModeWidget::cloudDisplayCB_currentIndexChanged);
}

void CloudDisplayModeWidget::on_cloudClassList_itemChanged(QListWidgetItem*)
{
    classesChanged();
}

void CloudDisplayModeWidget::classesChanged()
{
    if (ViewDisplayOptions* o = options()) {
        o->setCloudClasses(classesAfterChecks(o->getCloudClasses()));
        m_views.requestFullRender(viewId(), true);
    }
}

void CloudDisplayModeWidget::cloudDisplayCB_currentIndexChanged(int index)
{
    ViewDisplayOptions* o = options();
    if (!o || index < 0)
        return;
    const QString text = m_modeCombo->itemText(index);
    for (const auto& mode : modeToName())
        if (mode.first == text) {
            o->setCloudDisplayMode(mode.second); // renders with previews rebuilt
            return;
        }
    // Reached only if the shown text matches no name, for instance when the translation changed
    // after the constructor filled the combo box.
    throw std::runtime_error("CloudDisplayModeWidget::getMode exception");
}
