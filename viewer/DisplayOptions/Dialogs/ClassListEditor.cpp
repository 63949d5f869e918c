/*
 * Fills a list widget with the classes found in the loaded data and turns clicks and menu choices
 * into check states. The list is the working state: a changed check state makes the widget signal
 * it, the derived editor answers in classesChanged, and classesAfterChecks merges the list into
 * the view's class set. The derived class must hand over its list through setList and set the view
 * id before filling, since the id decides whether items get check boxes.
 */
#include "DisplayOptions/Dialogs/ClassListEditor.h"

#include "DisplayOptions/ClassListItems.h"
#include "DisplayOptions/IDisplayViews.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"

#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QReadLocker>

QVector<int> presentClasses()
{
    // A class held by both sources may appear twice here; classListItems drops the repeat.
    return appstate.LASfiles.GetCurrentClasses() + appstate.srvDownloads.GetCurrentClasses();
}

namespace {
QIcon classIcon(const classificationColorEntries& palette, int classNo)
{
    rgb8 c;
    // A class missing from the palette gets an empty icon but stays in the list.
    if (!classColor(palette, classNo, c))
        return QIcon();
    QPixmap swatch(12, 12);
    swatch.fill(QColor(c.getR(), c.getG(), c.getB()));
    return QIcon(swatch);
}
} // namespace

ClassListEditor::ClassListEditor(IDisplayViews& views, QWidget* parent) : QWidget(parent), m_views(views) {}

void ClassListEditor::setList(QListWidget* list)
{
    // The list pointer is null until this runs, and the other methods use it unchecked.
    m_list = list;
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListWidget::customContextMenuRequested, this, &ClassListEditor::customMenuListWidget);
    connect(m_list, &QListWidget::itemClicked, this, &ClassListEditor::onClassListItemClicked);
}

ViewDisplayOptions* ClassListEditor::options() const
{
    // View ids count from 1; 0 stands for no view.
    return m_viewId > 0 ? m_views.displayOptions(m_viewId) : nullptr;
}

void ClassListEditor::buildActualClassesList(QVector<int> classesList)
{
    fillClassList(classesList);
}

void ClassListEditor::fillClassList(const QVector<int>& classesList)
{
    m_list->clear();
    const bool hasView = options() != nullptr;
    const QSet<quint16> shown = hasView ? viewClasses() : QSet<quint16>();
    classificationColorEntries palette;
    {
        // The palette is taken into a local under the read lock, and the block releases the lock
        // before the items are built.
        const auto settings = Settings::DisplaySettings::getInstance();
        QReadLocker read(&settings->tablesLock());
        palette = settings->getClassColorEntries();
    }
    for (const ClassListItem& c : classListItems(classesList, appstate.config.classColors)) {
        auto* item = new QListWidgetItem(c.text);
        item->setData(Qt::UserRole, c.classNo);
        // Qt must not toggle the box itself: a click on the box would then flip it once there and
        // again in onClassListItemClicked, leaving it as it was.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setIcon(classIcon(palette, c.classNo));
        // Checked before it is added, so that filling the list changes no view.
        if (hasView)
            item->setCheckState(shown.contains(quint16(c.classNo)) ? Qt::Checked : Qt::Unchecked);
        m_list->addItem(item);
    }
}

QSet<quint16> ClassListEditor::classesAfterChecks(const QSet<quint16>& before) const
{
    // With 1, 2 and 7 before, and a list holding 1 checked, 2 unchecked and 5 checked, the result
    // is 1, 5 and 7.
    QSet<quint16> classes = before;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        const quint16 classNo = quint16(item->data(Qt::UserRole).toInt());
        if (item->checkState() == Qt::Checked)
            classes.insert(classNo);
        else
            classes.remove(classNo);
    }
    return classes;
}

void ClassListEditor::onClassListItemClicked(QListWidgetItem* item)
{
    // Without a view the items were filled without check boxes, and setting a state would make one
    // appear.
    if (!item || !options())
        return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void ClassListEditor::customMenuListWidget(const QPoint&)
{
    auto* menu = new QMenu(this);
    // The popup call returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Invert selection"))->setData(int(InvertSelection));
    menu->addAction(tr("Select none"))->setData(int(SelectNone));
    menu->addAction(tr("Select all"))->setData(int(SelectAll));
    connect(menu, &QMenu::triggered, this, &ClassListEditor::trig_customMenuListWidget);
    menu->popup(QCursor::pos());
}

void ClassListEditor::trig_customMenuListWidget(QAction* action)
{
    selectClasses(action->data().toInt());
}

void ClassListEditor::selectClasses(int selection)
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const bool checked = item->checkState() == Qt::Checked;
        // SelectNone matches neither test and so gives false for every item.
        const bool want = selection == InvertSelection ? !checked : selection == SelectAll;
        // Each change reaches the view on its own, as a click would.
        item->setCheckState(want ? Qt::Checked : Qt::Unchecked);
    }
}
