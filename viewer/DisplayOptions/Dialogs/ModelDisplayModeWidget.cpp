/*
 * Shows and edits how one view draws its triangulated model. setView chooses the view and loads
 * the controls from its ViewDisplayOptions; from then on each control's slot writes its own
 * setting straight back, with no apply step. The signals of the mode combo and the class list are
 * disconnected while setView fills them, so that loading a view is not taken for an edit. The
 * slots fetch options() anew at each call and do nothing when there is none.
 */
#include "DisplayOptions/Dialogs/ModelDisplayModeWidget.h"

#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/IDisplayViews.h"
#include "DisplayOptions/IWholeModelLoader.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <stdexcept>

// The one table behind the combo: its order gives the item indexes, and its texts are looked up
// again when an item is chosen. Two modes must therefore not share a translated text, or the first
// would be taken for both.
QList<QPair<QString, ExtndDisplayMode>> ModelDisplayModeWidget::displayModeToName()
{
    return {{tr("None"), EDM_NONE},           {tr("Solid"), EDM_SOLID},
            {tr("RGB"), EDM_RGB},             {tr("Elevation"), EDM_ELEVATION},
            {tr("Intensity"), EDM_INTENSITY}, {tr("Classification"), EDM_CLASS},
            {tr("Mix"), EDM_MIX},             {tr("File color"), EDM_DEDICATED}};
}

ModelDisplayModeWidget::ModelDisplayModeWidget(IDisplayViews& views, IDisplayDialogs& dialogs, QWidget* parent)
    : ClassListEditor(views, parent),
      m_dialogs(dialogs),
      m_modeCombo(new QComboBox(this)),
      m_colorButton(new QPushButton(this)),
      m_maxSide(new SpaceDoubleSpinBox(this)),
      m_loadButton(new QPushButton(tr("Load entire model"), this))
{
    m_modeCombo->setObjectName(QStringLiteral("modelDisplayCB"));
    m_colorButton->setObjectName(QStringLiteral("colorButton"));
    m_colorButton->setMaximumWidth(36);
    m_maxSide->setObjectName(QStringLiteral("maxSideLengthEdit"));
    // The field holds 0.00 to 99.99 in steps no finer than two decimals, so a view's value outside
    // that range is shown at the nearest limit.
    m_maxSide->setRange(0.0, 99.99);
    m_maxSide->setDecimals(2);
    m_loadButton->setObjectName(QStringLiteral("loadBtn"));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("modelClassList"));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_modeCombo, 0, 0, 1, 2);
    layout->addWidget(new QLabel(tr("Solid color:"), this), 1, 0);
    layout->addWidget(m_colorButton, 1, 1);
    layout->addWidget(list, 2, 0, 1, 2);
    layout->addWidget(new QLabel(tr("Max side length:"), this), 3, 0);
    layout->addWidget(m_maxSide, 3, 1);
    layout->addWidget(m_loadButton, 4, 0, 1, 2);

    // The combo is filled before its signal is connected, which first happens in setView; adding
    // the first item makes it current and would otherwise be reported as a choice.
    for (const auto& mode : displayModeToName())
        m_modeCombo->addItem(mode.first);
    setList(list);
    // The connection is kept in a member because setView cuts it and makes it again around each
    // refill.
    m_itemConnection = connect(list, &QListWidget::itemChanged, this, &ModelDisplayModeWidget::on_modelClassList_itemChanged);
    connect(m_colorButton, &QPushButton::clicked, this, &ModelDisplayModeWidget::on_colorButton_clicked);
    connect(m_loadButton, &QPushButton::clicked, this, &ModelDisplayModeWidget::on_loadBtn_clicked);
    connect(m_maxSide, &QDoubleSpinBox::editingFinished, this,
            &ModelDisplayModeWidget::on_maxSideLengthEdit_editingFinished);
}

QSet<quint16> ModelDisplayModeWidget::viewClasses() const
{
    return options()->getModelClasses();
}

void ModelDisplayModeWidget::setView(int viewId)
{
    setViewId(viewId);
    ViewDisplayOptions* o = options();
    // Cut before the index is set, or showing the view's mode would write it back to the view. At
    // the first call the connection is still empty and this does nothing.
    disconnect(m_modeConnection);
    // Stays -1, which shows no item, when there are no options or the view's mode is not in the
    // table.
    int index = -1;
    if (o) {
        const auto modes = displayModeToName();
        for (int i = 0; i < modes.size(); ++i)
            if (modes[i].second == o->getModelDisplayMode())
                index = i;
    }
    m_modeCombo->setCurrentIndex(index);
    m_modeConnection = connect(m_modeCombo, &QComboBox::currentIndexChanged, this,
                               &ModelDisplayModeWidget::modelDisplayCB_currentIndexChanged);
    // The list is refilled without reaching the view.
    disconnect(m_itemConnection);
    fillClassList(presentClasses());
    m_itemConnection = connect(classList(), &QListWidget::itemChanged, this,
                               &ModelDisplayModeWidget::on_modelClassList_itemChanged);
    showSolidColor();
    if (o) {
        // No disconnection is needed here: setValue does not emit editingFinished, the only signal
        // of this field that is connected.
        m_maxSide->setValue(o->getModelMaxSideLength());
        m_colorButton->setEnabled(o->getModelDisplayMode() == EDM_SOLID);
    }
}

// Paints the button in the view's solid colour. The alpha is left out, so a translucent colour
// looks opaque here although the view keeps its alpha.
void ModelDisplayModeWidget::showSolidColor()
{
    if (ViewDisplayOptions* o = options()) {
        const SRGBA c = o->getModelSolidColor();
        m_colorButton->setStyleSheet(
            QStringLiteral("* { background-color: rgb(%1,%2,%3) } ").arg(c.r).arg(c.g).arg(c.b));
    }
}

void ModelDisplayModeWidget::on_modelClassList_itemChanged(QListWidgetItem*)
{
    classesChanged();
}

// Starts from the view's present set and lets classesAfterChecks bring in the list's check marks,
// rather than building the set from the list alone.
void ModelDisplayModeWidget::classesChanged()
{
    if (ViewDisplayOptions* o = options())
        o->setModelClasses(classesAfterChecks(o->getModelClasses())); // re-renders when the set changed
}

void ModelDisplayModeWidget::modelDisplayCB_currentIndexChanged(int index)
{
    ViewDisplayOptions* o = options();
    // The index is -1 when setView or the combo itself leaves nothing selected; there is no mode
    // to write then.
    if (!o || index < 0)
        return;
    const QString text = m_modeCombo->itemText(index);
    for (const auto& mode : displayModeToName())
        if (mode.first == text) {
            // Choosing "Solid" stores EDM_SOLID and enables the colour button; any other mode
            // disables it, as setView does when it loads a view.
            o->setModelDisplayMode(mode.second);
            m_colorButton->setEnabled(mode.second == EDM_SOLID);
            return;
        }
    // Reached only when an item's text is missing from the table, for instance when the
    // translation changed after the combo was filled.
    throw std::runtime_error("ModelDisplayModeWidget::getDM exception");
}

void ModelDisplayModeWidget::on_colorButton_clicked()
{
    ViewDisplayOptions* o = options();
    if (!o)
        return;
    const SRGBA c = o->getModelSolidColor();
    const QColor chosen = m_dialogs.chooseColor(this, QColor(c.r, c.g, c.b, c.a), true);
    if (!chosen.isValid())
        return;
    // The alpha chosen in the dialog is stored as well. The options must be written before
    // showSolidColor, which reads the colour back from them.
    o->setModelSolidColor(SRGBA(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()),
                                std::uint8_t(chosen.blue()), std::uint8_t(chosen.alpha())));
    showSolidColor();
}

// Runs when Enter is pressed or the field loses focus, so half-typed numbers are not meant to
// reach the view.
void ModelDisplayModeWidget::on_maxSideLengthEdit_editingFinished()
{
    if (ViewDisplayOptions* o = options())
        o->setModelMaxSideLength(m_maxSide->value());
}

void ModelDisplayModeWidget::on_loadBtn_clicked()
{
    ViewDisplayOptions* o = options();
    // The button does nothing until setWholeModelLoader has supplied a loader.
    if (o && m_models)
        m_models->loadWholeModel(*o, this);
}
