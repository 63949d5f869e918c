#include "Widgets/SaveComboBox.h"

#include "Widgets/UserMessages.h"

SaveComboBox::SaveComboBox(QWidget* parent) : QComboBox(parent)
{
    layOptions << tr("Save") << tr("Save as..") << tr("Delete") << tr("Export") << tr("Import");
    lastSelectedItem = 0;
    updateContent();
    setCurrentIndex(-1);
    connect(this, &QComboBox::textActivated, this, &SaveComboBox::activatedSlot);
}

void SaveComboBox::updateContent()
{
    QComboBox::clear();
    QComboBox::addItems(layItems);
    QComboBox::addItems(layOptions);
    insertSeparator(count() - int(layOptions.size()));
}

bool SaveComboBox::addItem(QString name)
{
    layItems.append(name);
    updateContent();
    lastSelectedItem = findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(lastSelectedItem);
    return true;
}

void SaveComboBox::addItems2(const QStringList& names)
{
    layItems.append(names);
    updateContent();
}

bool SaveComboBox::removeItem(QString name)
{
    const qsizetype at = layItems.indexOf(name);
    if (at < 0) {
        UserMessages::notifier().showMessage(MessageKind::Information, tr("Element not found"),
                                             tr("Element not found"));
        return false;
    }
    layItems.removeAt(at);
    lastSelectedItem = 0;
    updateContent();
    setCurrentIndex(0);
    return true;
}

void SaveComboBox::clear2()
{
    layItems.clear();
    updateContent();
}

void SaveComboBox::selectItem(int index)
{
    setCurrentIndex(index);
}

void SaveComboBox::copyCombo(SaveComboBox* other)
{
    clear2();
    addItems2(other->getItems());
    lastSelectedItem = other->getLastItemIndex();
    path = other->getPath();
}

void SaveComboBox::activatedSlot(QString text)
{
    if (text == layOptions[0])
        emit saveSignal();
    else if (text == layOptions[1])
        emit saveAsSignal();
    else if (text == layOptions[2])
        emit deleteSignal();
    else if (text == layOptions[3])
        emit exportSignal();
    else if (text == layOptions[4])
        emit importSignal();
    else
        emit itemSignal(text);
}
