// The classification dock's layouts: writing and loading layout files, the list of layouts
// in the selector, and the selector's actions (save, save as, delete, export, import).
#include "ClassificationDock/ClassOperationDialog.h"

#include "Common/LocalPath.h"
#include "ClassificationDock/ClassificationLayoutFile.h"
#include "Common/FileReplace.h"
#include "Common/StartupFile.h"
#include "Common/StringUtils.h"
#include "ClassificationDock/IClassificationDockDialogs.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"
#include "Widgets/SaveComboBox.h"

#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <algorithm>
#include <optional>

namespace {
// Compared exactly when layouts are saved, deleted, exported or sorted; layoutSaveAs() alone
// refuses it in other letter cases too.
const QString kDefault = QStringLiteral("Default");

// A layout is a line per class and range: some kilobytes.
constexpr qint64 kMaxLayoutFileBytes = 1024 * 1024;

// The states of a list's items from the lines [from, to): the first line holding an item's
// label decides it; items without one keep their state.
void applyStates(QListWidget* list, const QStringList& lines, int from, int to)
{
    // The label is looked for inside the line because the line also carries "|0" or "|1". The
    // blank before single digits matters here: " 1 :: Roof" is not found in "11 :: Roof|1", while
    // "1 :: Roof" would be.
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        for (int l = from; l < to; ++l) {
            if (lines[l].contains(item->text())) {
                item->setCheckState(ClassificationLayoutFile::isChecked(lines[l]) ? Qt::Checked : Qt::Unchecked);
                break;
            }
        }
    }
}

// The item texts must equal what classLabel() builds from the current class names, since write()
// looks those labels up in this set; a text that matches none of them leaves no trace in the file.
QSet<QString> checkedLabels(const QListWidget* list)
{
    QSet<QString> labels;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            labels.insert(list->item(i)->text());
    return labels;
}
} // namespace

// An unreadable file gives an empty list, so the callers' searches for section markers return -1
// and they skip those sections.
QStringList ClassOperationDialog::layoutLines(const QString& path) const
{
    // Said in the log (StartupFile): a box would stop a start nobody watches.
    const std::optional<QByteArray> bytes = StartupFile::readOrSetAside(path, kMaxLayoutFileBytes);
    return bytes ? ClassificationLayoutFile::lines(*bytes) : QStringList();
}

void ClassOperationDialog::ensureDefaultLayout()
{
    const QString defaultFile = layoutPath(kDefault);
    // Only looked at and bounded: the layouts are read when one is chosen or a cloud brings
    // classes, but the default must be there (and be a file) from the start.
    const StartupFile::Content content = StartupFile::read(defaultFile, kMaxLayoutFileBytes);
    // A missing file is the normal first start and needs no setting aside; it goes straight on to
    // the writing below.
    if (content.outcome != StartupFile::Outcome::Read && content.outcome != StartupFile::Outcome::Missing)
        StartupFile::setAside(defaultFile, content.problem);
    // Whatever still occupies the path after the setting aside is left alone. The link test is
    // separate because a link whose target is gone does not count as existing, yet the name is
    // taken.
    if (LocalPath::exists(defaultFile) || QFileInfo(defaultFile).isSymLink())
        return;
    QString why;
    if (!FileReplace::writeBytes(defaultFile, ClassificationLayoutFile::writeDefault(classNames()), &why))
        information(tr("Unable to save"),
                    tr("Cannot write the layout file %1: %2").arg(QDir::toNativeSeparators(defaultFile), why));
}

QString ClassOperationDialog::layoutPath(const QString& name) const
{
    // The list takes the suffix in any case (a layout copied in from Windows may end in ".DAT"):
    // the file of a name is the one listed, ".dat" when there is none yet.
    const QString exact = QDir(folder).filePath(name + QStringLiteral(".dat"));
    if (QFileInfo(exact).isFile())
        return exact;
    // Name filters ignore case unless told otherwise, so the loop compares the name part itself
    // again: for "Roof" the file "Roof.DAT" is taken, but "roof.DAT" is passed over.
    QDir dir(folder);
    dir.setNameFilters({name + QStringLiteral(".dat")});
    dir.setFilter(QDir::Files);
    for (const QFileInfo& info : dir.entryInfoList())
        if (info.fileName().chopped(4) == name)
            return info.filePath();
    // Nothing is created here: the path may name a file that does not exist yet, which is what
    // layoutSaveAs() needs for a new layout.
    return exact;
}

QStringList ClassOperationDialog::getOutLayouts() const
{
    return layoutComboBox->getItems();
}

int ClassOperationDialog::getCurrentLayoutIndex() const
{
    return layoutComboBox->getLastItemIndex();
}

void ClassOperationDialog::showCurrentLayout()
{
    // After an action the selector is put back on the layout remembered as the last item; the
    // settings in the dock are not reloaded.
    layoutComboBox->setCurrentIndex(layoutComboBox->getLastItemIndex());
}

// Collects the dock's manual settings and writes them under the name, replacing a layout that
// already has it. The selector is not refreshed, so a caller adding a new name must call
// refLayoutComboBox() afterwards.
bool ClassOperationDialog::layoutSaveAs(const QString& name)
{
    // The default is refused in any letter case, the selector's action texts only as they read in
    // the current language.
    if (name.compare(kDefault, Qt::CaseInsensitive) == 0 || name == SaveComboBox::tr("Save")
        || name == SaveComboBox::tr("Save as..") || name == SaveComboBox::tr("Delete")) {
        information(tr("Cannot use this name"), tr("Name is forbidden or already in use."));
        return false;
    }
    if (name.isEmpty() || name.contains(QLatin1Char(' '))) {
        information(tr("Cannot use this name"), QStringLiteral("Layout name cannot be empty or contain white spaces."));
        return false;
    }
    // The name is a file name in the layouts folder: nothing may lead out of it.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral(".."))) {
        information(tr("Cannot use this name"), tr("Layout name cannot contain \"/\", \"\\\" or \"..\"."));
        return false;
    }
    ClassificationLayoutFile::Settings s;
    s.checkedClasses = checkedLabels(inClassList);
    s.ranges = model->getList();
    s.activeZMode = activeZCombo->currentText();
    s.activeZOffset = activeZOffset->value();
    s.checkedActiveZClasses = checkedLabels(activeZClasses);
    s.resultClass = outClassComboBox->currentText();
    // For an existing layout this is the file already listed, so saving "Roof" when the folder
    // holds "Roof.DAT" rewrites that file instead of adding a second one.
    const QString path = layoutPath(name);
    QString why;
    if (!FileReplace::writeBytes(path, ClassificationLayoutFile::write(s, classNames()), &why)) {
        information(tr("Unable to save"),
                    tr("Cannot write the layout file %1: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    return true;
}

// Loads the layout into the dock; the layout file itself is not written. Sections are found by
// their marker lines and a missing one leaves its controls as they are, so an unreadable file
// changes just the selector and the kept states. Both template signals matter to callers:
// signalUpdateTemplates() is sent here, signalUpdateCurrentTemplate() is left to them.
void ClassOperationDialog::layoutOverwrite(const QString& name)
{
    // The states kept from the last run must go first, or they could override this layout's check
    // marks when the class list is rebuilt.
    keptClassStates.clear();
    keptActiveZStates.clear();
    const QStringList lines = layoutLines(layoutPath(name));
    const int intensity = int(lines.indexOf(QStringLiteral("**Intensity")));
    const int activeZ = int(lines.indexOf(QStringLiteral("**ActiveZ")));
    const int result = int(lines.indexOf(QStringLiteral("**ResultClass")));

    if (intensity >= 0) {
        applyStates(inClassList, lines, 0, intensity);
        // The old ranges go before the new ones are added, because addRange() refuses a range
        // already listed and tells the user so.
        model->removeRows(0, model->getSize());
        const int end = activeZ > intensity ? activeZ : intensity + 1;
        // The file's bounds in the C form the layout was written in; a line whose bounds are
        // no numbers ("abc", "1,5", "inf") is left out and said, never a range from 0.
        QStringList leftOut;
        for (int l = intensity + 1; l < end; ++l) {
            const QStringList fields = lines[l].split(QLatin1Char('|'));
            // A line without a bar, such as a blank one, is passed over without a message.
            if (fields.size() < 2)
                continue;
            if (StringUtils::machineNumbers(fields, 0, 2))
                addRange(fields[0], fields[1]);
            else
                leftOut << lines[l];
        }
        if (!leftOut.isEmpty())
            information(tr("Intensity ranges left out"),
                        tr("The layout \"%1\" holds intensity ranges that are no numbers; they are left out: %2")
                            .arg(name, leftOut.join(QStringLiteral(", "))));
    }
    if (activeZ >= 0 && activeZ + 1 < lines.size()) {
        const QStringList fields = lines[activeZ + 1].split(QLatin1Char('|'));
        // A mode the combo box does not list gives -1, which leaves no mode chosen.
        activeZCombo->setCurrentIndex(activeZCombo->findText(fields[0], Qt::MatchExactly | Qt::MatchCaseSensitive));
        // The height value is not part of a layout, so one computed for the previous settings is
        // dropped.
        activeZVal->setValue(0.0);
        if (fields.size() >= 2) {
            bool ok = false;
            const double offset = fields[1].toDouble(&ok);
            activeZOffset->setValue(ok ? offset : 0.0); // the field clamps it
        }
        // The search starts at the ActiveZ marker because the same labels stand in the class
        // section above, and the first match would decide. If the result marker comes earlier, the
        // range is empty and nothing changes.
        if (result >= 0)
            applyStates(activeZClasses, lines, activeZ, result);
    }
    if (!lines.isEmpty()) {
        // The last line is the result class's label and its id serves directly as the combo box
        // index, so that box must be filled in id order: " 6 :: Roof" selects index 6. An id
        // beyond the entries clears the choice.
        const int id = ClassificationLayoutFile::classIdOfLabel(lines.last());
        outClassComboBox->setCurrentIndex(id >= 0 && id < outClassComboBox->count() ? id : -1);
    }
    // A name that is not listed gives -1 for both the shown and the remembered entry;
    // getOutLayouts().value() then yields an empty name, which the slots have to handle.
    const int at = layoutComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    layoutComboBox->setCurrentIndex(at);
    layoutComboBox->setLastItemIndex(at);
    emit signalUpdateTemplates();
}

bool ClassOperationDialog::labelCheckedInCurrentLayout(const QString& label) const
{
    const QStringList items = layoutComboBox->getItems();
    const int current = layoutComboBox->getLastItemIndex();
    // When the remembered index is outside the list, the text shown in the selector stands in for
    // it.
    const QString name = current >= 0 && current < items.size() ? items[current] : layoutComboBox->currentText();
    const QStringList lines = layoutLines(layoutPath(name));
    const int intensity = int(lines.indexOf(QStringLiteral("**Intensity")));
    const int at = int(lines.indexOf(label + QStringLiteral("|1")));
    qDebug() << "layout" << name << "intensity line" << intensity << "label line" << at;
    return intensity >= 0 && at >= 0 && at < intensity;
}

// Rebuilds the list from the folder and remembers which entry is current, without loading any
// settings. The selector itself is left on the first entry until showCurrentLayout() is called.
void ClassOperationDialog::refLayoutComboBox(const QString& current)
{
    layoutComboBox->clear2();
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.dat")});
    dir.setFilter(QDir::Files);
    // Newest first, which is also what makes the duplicate test below keep the newer of two files.
    dir.setSorting(QDir::Time | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo& info : dir.entryInfoList()) {
        // "A.dat" and "A.DAT" side by side are one layout, the newer file.
        if (info.suffix().compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0
            && !names.contains(info.fileName().chopped(4)))
            names << info.fileName().chopped(4);
    }
    // Default trades places with the first entry instead of pushing the others down: "A", "B",
    // "Default" becomes "Default", "B", "A".
    const qsizetype at = names.indexOf(kDefault);
    if (at > 0)
        names.swapItemsAt(0, at);
    layoutComboBox->addItems2(names);
    layoutComboBox->setCurrentIndex(0);
    // An empty or unlisted name falls back to the first entry.
    const qsizetype currentAt = names.indexOf(current);
    layoutComboBox->setLastItemIndex(currentAt >= 0 ? int(currentAt) : 0);
    emit signalUpdateTemplates();
}

// --- the selector's actions ---

void ClassOperationDialog::connectLayoutSelector()
{
    connect(layoutComboBox, &SaveComboBox::saveSignal, this, &ClassOperationDialog::saveSlot);
    connect(layoutComboBox, &SaveComboBox::saveAsSignal, this, &ClassOperationDialog::saveAsSlot);
    connect(layoutComboBox, &SaveComboBox::deleteSignal, this, &ClassOperationDialog::deleteSlot);
    connect(layoutComboBox, &SaveComboBox::exportSignal, this, &ClassOperationDialog::exportSlot);
    connect(layoutComboBox, &SaveComboBox::importSignal, this, &ClassOperationDialog::importSlot);
    connect(layoutComboBox, &SaveComboBox::itemSignal, this, &ClassOperationDialog::itemSlot);
}

void ClassOperationDialog::saveSlot()
{
    // value() gives an empty name for an index outside the list, and layoutSaveAs() refuses that
    // with a message.
    const QString current = getOutLayouts().value(getCurrentLayoutIndex());
    // Default cannot be overwritten, so saving it asks for a new name instead.
    if (current == kDefault) {
        saveAsSlot();
        return;
    }
    layoutSaveAs(current);
    showCurrentLayout();
    emit signalUpdateCurrentTemplate();
}

void ClassOperationDialog::saveAsSlot()
{
    const std::optional<QString> name = dialogs.askLayoutName(tr("Add layout"), tr("Layout name:"));
    if (!name) {
        showCurrentLayout();
        return;
    }
    layoutSaveAs(*name);
    // The dock already holds what was written, so the list is rebuilt without loading the file
    // again.
    refLayoutComboBox(*name);
    showCurrentLayout();
}

void ClassOperationDialog::deleteSlot()
{
    const QString current = getOutLayouts().value(getCurrentLayoutIndex());
    if (current == kDefault || current.isEmpty()) {
        information(tr("Information"), QStringLiteral("Cannot delete default layout."));
        showCurrentLayout();
        return;
    }
    const QString path = layoutPath(current);
    // A file that is already gone counts as deleted, so a message appears only if the file is
    // still there after the failed removal.
    if (!QFile::remove(path) && LocalPath::exists(path))
        information(tr("Unable to delete"),
                    tr("Cannot delete the layout file %1.").arg(QDir::toNativeSeparators(path)));
    refLayoutComboBox(QString());
    showCurrentLayout();
    // The dock still shows the deleted layout's settings, so those of the entry now current are
    // loaded in their place.
    layoutOverwrite(layoutComboBox->currentText());
}

void ClassOperationDialog::exportSlot()
{
    const QString current = getOutLayouts().value(getCurrentLayoutIndex());
    if (current == kDefault || current.isEmpty()) {
        information(tr("Choose correct layout settings"),
                    tr("Choose correct layout settings to export, different than Default."));
        showCurrentLayout();
        return;
    }
    // What gets exported is the layout's saved file, without changes made in the dock since the
    // last save.
    const QString target = dialogs.saveFileName(tr("Export %1").arg(current),
                                                QDir::home().filePath(current + QStringLiteral(".dat")),
                                                tr("Layouts (*.dat)"));
    // Put back before the cancel test, so the selector returns to the layout on either way out.
    showCurrentLayout();
    if (target.isEmpty())
        return;
    // Never over another file.
    if (!FileReplace::copyFile(layoutPath(current), target, nullptr, FileReplace::Existing::Keep))
        information(tr("Unable to export"),
                    tr("Unable to export selected layout settings. Wrong path or file already exists."));
}

// Copies the chosen files into the folder under their own names without reading their contents. A
// name already present is kept and reported, and the loop goes on with the remaining files.
void ClassOperationDialog::importSlot()
{
    const QStringList files = dialogs.openFileNames(tr("Select one or more files to import"), QDir::homePath(),
                                                    tr("Layouts (*.dat)"));
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (!FileReplace::copyFile(file, QDir(folder).filePath(name), nullptr, FileReplace::Existing::Keep))
            information(tr("Unable to import"),
                        tr("Unable to import %1 layout settings. Wrong path or file already exists.").arg(name));
    }
    refLayoutComboBox(QString());
    showCurrentLayout();
}

void ClassOperationDialog::itemSlot(const QString& name)
{
    layoutOverwrite(name);
    emit signalUpdateCurrentTemplate();
}
