// The classification dock's choices from one run to the next: kept in the user's settings
// (group "ClassificationSettings") when the window closes, and given back when the window
// builds the dock. A value the settings hold that is no number, or none the dock offers, is
// left at the dock's own.
#include "ClassificationDock/ClassOperationDialog.h"

#include "ClassificationDock/AutoClassGUI.h"
#include "ClassificationDock/ClassificationLayoutFile.h"
#include "Common/StartupFile.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"
#include "Widgets/SaveComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("ClassificationSettings/");

// A whole number the settings hold under `key`; none when it holds no whole number there.
std::optional<int> wholeNumber(const QSettings& settings, const QString& key)
{
    bool ok = false;
    const int value = settings.value(kGroup + key).toString().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The class ids listed under "<key>Checked" and "<key>Unchecked", with their state.
QHash<int, bool> classStates(const QSettings& settings, const QString& key)
{
    QHash<int, bool> states;
    for (const bool checked : {false, true})
        for (const QString& id : settings.value(kGroup + key + (checked ? "Checked" : "Unchecked")).toStringList()) {
            bool ok = false;
            const int value = id.toInt(&ok);
            if (ok && value >= 0)
                states.insert(value, checked);
        }
    return states;
}

// `kept` with the states of the list's items laid over it: a class not listed in this run
// keeps the state it had when it was last listed.
QHash<int, bool> withStatesOf(QHash<int, bool> kept, const QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        kept.insert(ClassificationLayoutFile::classIdOfLabel(list->item(i)->text()),
                    list->item(i)->checkState() == Qt::Checked);
    return kept;
}

void writeClassStates(QSettings& settings, const QString& key, const QHash<int, bool>& states)
{
    QStringList checked, unchecked;
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        (it.value() ? checked : unchecked) << QString::number(it.key());
    checked.sort();
    unchecked.sort();
    settings.setValue(kGroup + key + "Checked", checked);
    settings.setValue(kGroup + key + "Unchecked", unchecked);
}

} // namespace

void ClassOperationDialog::keepChoices() const
{
    const QHash<int, bool> classes = withStatesOf(keptClassStates, inClassList);
    const QHash<int, bool> activeZ = withStatesOf(keptActiveZStates, activeZClasses);
    QStringList ranges;
    for (const auto& range : model->getList())
        ranges << range.first << range.second;
    // Said in the log by the writer: the window is closing.
    StartupFile::writeUserSettings([&](QSettings& settings) {
        settings.remove(kGroup.chopped(1));
        settings.setValue(kGroup + "Method", comboBox->currentIndex());
        settings.setValue(kGroup + "Layout", getOutLayouts().value(getCurrentLayoutIndex()));
        settings.setValue(kGroup + "ResultClass", int(getOutClass()));
        settings.setValue(kGroup + "Ranges", ranges);
        settings.setValue(kGroup + "ActiveZMode", activeZCombo->currentIndex());
        settings.setValue(kGroup + "ActiveZOffset", QString::number(activeZOffset->value(), 'g', 17));
        writeClassStates(settings, "Classes", classes);
        writeClassStates(settings, "ActiveZClasses", activeZ);
        for (const QCheckBox* box : autoClassGUI->findChildren<QCheckBox*>())
            settings.setValue(kGroup + "Automatic/" + box->objectName(), box->isChecked());
        for (const QDoubleSpinBox* field : autoClassGUI->findChildren<QDoubleSpinBox*>())
            settings.setValue(kGroup + "Automatic/" + field->objectName(), QString::number(field->value(), 'g', 17));
    });
}

void ClassOperationDialog::restoreChoices()
{
    const QSettings settings = StartupFile::userSettings();
    if (!settings.contains(kGroup + "Method"))
        return;
    if (const QString layout = settings.value(kGroup + "Layout").toString(); !layout.isEmpty()) {
        const int at = int(getOutLayouts().indexOf(layout));
        if (at >= 0) {
            layoutComboBox->setLastItemIndex(at);
            showCurrentLayout();
        }
    }
    if (const std::optional<int> method = wholeNumber(settings, "Method"); method && *method >= 0
        && *method < comboBox->count())
        comboBox->setCurrentIndex(*method);
    if (const std::optional<int> id = wholeNumber(settings, "ResultClass"); id && *id >= 0
        && *id < outClassComboBox->count())
        outClassComboBox->setCurrentIndex(*id);
    const QStringList ranges = settings.value(kGroup + "Ranges").toStringList();
    model->removeRows(0, model->getSize());
    // Newest first, as listed: each range added goes to the top. Only ranges of two numbers,
    // each once, as the range dialog takes them: nothing here may ask the user anything.
    for (qsizetype i = ranges.size() / 2 - 1; i >= 0; --i) {
        const QPair<QString, QString> range(ranges[2 * i], ranges[2 * i + 1]);
        bool fromOk = false, toOk = false;
        range.first.toDouble(&fromOk);
        range.second.toDouble(&toOk);
        if (fromOk && toOk && !model->getList().contains(range))
            addRange(range.first, range.second);
    }
    if (const std::optional<int> mode = wholeNumber(settings, "ActiveZMode"); mode && *mode >= 0
        && *mode < activeZCombo->count())
        activeZCombo->setCurrentIndex(*mode);
    bool ok = false;
    if (const double offset = settings.value(kGroup + "ActiveZOffset").toString().toDouble(&ok); ok)
        activeZOffset->setValue(offset); // the field clamps it
    keptClassStates = classStates(settings, "Classes");
    keptActiveZStates = classStates(settings, "ActiveZClasses");
    for (QCheckBox* box : autoClassGUI->findChildren<QCheckBox*>())
        if (const QVariant kept = settings.value(kGroup + "Automatic/" + box->objectName()); kept.isValid())
            box->setChecked(kept.toBool());
    for (QDoubleSpinBox* field : autoClassGUI->findChildren<QDoubleSpinBox*>()) {
        const double value = settings.value(kGroup + "Automatic/" + field->objectName()).toString().toDouble(&ok);
        if (ok)
            field->setValue(value);
    }
}
