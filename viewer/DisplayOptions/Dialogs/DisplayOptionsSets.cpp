// The dock's set combo boxes: filled from the settings-set manager's lists, choosing a set
// applies it, "Save current settings" turns the combo into a line for the new set's name,
// "Delete current settings" deletes the current user set.
#include "DisplayOptions/Dialogs/DisplayOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

namespace {
// These keys travel in both directions between the dock and the settings manager, and they are
// compared as exact text. A list that arrives under a key not named here is dropped without a
// message.
const QString kGlobal = QStringLiteral("GlobalSettings");
const QString kIntensity = QStringLiteral("IntensitySettings");
const QString kElevation = QStringLiteral("ElevationSettings");
const QString kClasses = QStringLiteral("ClassesSettings");
const QString kMix = QStringLiteral("MixSettings");
const QString kGeneral = QStringLiteral("GeneralSettings");
// The look of a combo box waiting for a set's name.
const QString kNamingStyle = QStringLiteral("* { background-color: rgb(60, 60, 60); color: white; }");
} // namespace

// Closes a loop: the manager publishes lists, names and values to the dock, and the dock sends
// back choices, values to save and delete requests. Run it once, since repeated connections would
// save or delete twice for one action.
void DisplayOptions::connectSets()
{
    connect(&m_SettingsManager, &cInitSettingsManager::publishComboBoxSettingsList, this,
            &DisplayOptions::populateComboSettingsList);
    connect(&m_SettingsManager, &cInitSettingsManager::publishCurrentSetName, this,
            &DisplayOptions::setCurrentCBoxValue);
    connect(&m_SettingsManager, &cInitSettingsManager::publishGlobalCurrentSettings, this,
            &DisplayOptions::populateGlobalSettingsWidgets);
    connect(&m_SettingsManager, &cInitSettingsManager::publishIntensityCurrentSettings, this,
            &DisplayOptions::populateIntensitySettingsWidgets);
    connect(&m_SettingsManager, &cInitSettingsManager::publishElevationCurrentSettings, this,
            &DisplayOptions::populateElevationSettingsWidgets);
    connect(&m_SettingsManager, &cInitSettingsManager::publishClassesCurrentSettings, this,
            &DisplayOptions::populateClassesSettingsWidgets);
    connect(&m_SettingsManager, &cInitSettingsManager::publishMixCurrentSettings, this,
            &DisplayOptions::populateMixSettingsWidgets);

    // textActivated fires when the user picks an entry or confirms a typed name with Enter, not
    // when code changes the selection. That lets the dock select a set by name without applying it
    // again.
    connect(ui.comboBGlobalSettingsSet, &QComboBox::textActivated, this, &DisplayOptions::changeGlobalSetCombo);
    connect(ui.comboBIntensitySettingsSet, &QComboBox::textActivated, this, &DisplayOptions::changeIntensitySetCombo);
    connect(ui.comboBElevationSettingsSet, &QComboBox::textActivated, this, &DisplayOptions::changeElevationSetCombo);
    connect(ui.comboBClassesSettingsSet, &QComboBox::textActivated, this, &DisplayOptions::changeClassesSetCombo);
    connect(ui.comboBMixSettingsSet, &QComboBox::textActivated, this, &DisplayOptions::changeMixSetCombo);
    connect(ui.comboBGeneralSettingsSet, &QComboBox::textActivated, this, &DisplayOptions::changeGeneralSetCombo);

    connect(this, &DisplayOptions::publishSettingsSetComboChange, &m_SettingsManager,
            &cInitSettingsManager::getSettingsComboUpdate);
    connect(this, &DisplayOptions::publishGlobalSettingsSet_Save, &m_SettingsManager,
            &cInitSettingsManager::getGlobalSettingsSet);
    connect(this, &DisplayOptions::publishIntensitySettingsSet_Save, &m_SettingsManager,
            &cInitSettingsManager::getIntensitySettingsSet);
    connect(this, &DisplayOptions::publishElevationSettingsSet_Save, &m_SettingsManager,
            &cInitSettingsManager::getElevationSettingsSet);
    connect(this, &DisplayOptions::publishClassesSettingsSet_Save, &m_SettingsManager,
            &cInitSettingsManager::getClassesSettingsSet);
    connect(this, &DisplayOptions::publishMixSettingsSet_Save, &m_SettingsManager,
            &cInitSettingsManager::getMixSettingsSet);
    connect(this, &DisplayOptions::publishDeleteRequest, &m_SettingsManager, &cInitSettingsManager::getDeleteRequest);
}

// Returns null for the General section and for unknown keys, so callers have to test the result or
// pass it on to code that does.
QComboBox* DisplayOptions::sectionCombo(const QString& section) const
{
    if (section == kGlobal)
        return ui.comboBGlobalSettingsSet;
    if (section == kIntensity)
        return ui.comboBIntensitySettingsSet;
    if (section == kElevation)
        return ui.comboBElevationSettingsSet;
    if (section == kClasses)
        return ui.comboBClassesSettingsSet;
    if (section == kMix)
        return ui.comboBMixSettingsSet;
    return nullptr;
}

void DisplayOptions::populateComboSettingsList(QString section, QStringList list)
{
    // The General combo is filled without the temporary connection used below, so filling it
    // applies nothing.
    if (section == kGeneral) {
        populateComboBoxList(ui.comboBGeneralSettingsSet, list);
        return;
    }
    QComboBox* combo = sectionCombo(section);
    if (!combo)
        return;
    // While it is filled, every change of the current item is a choice: the first entry
    // ends applied. The set applied selects its name in the combo, which is no new choice
    // (a name the list lacks would otherwise apply the current set again and again).
    const QMetaObject::Connection choice =
        connect(combo, &QComboBox::currentTextChanged, this, [this, section](const QString& text) {
            // With the entries A and B, adding A to the empty combo makes it current and applies
            // it; adding B leaves the current item alone. The flag is held while A is applied, so
            // a selection made by the manager's answer ends here.
            if (m_applyingFilledChoice)
                return;
            m_applyingFilledChoice = true;
            changeSetCombo(section, text);
            m_applyingFilledChoice = false;
        });
    populateComboBoxList(combo, list);
    // Once the list is in place, changes made by code must no longer count as choices; from here
    // on only textActivated does.
    disconnect(choice);
}

// Replaces the combo's content; an empty list leaves it empty. A list of exactly four entries is
// treated as commands without sets. If two of the four are separators, the two commands remain and
// the combo gets four rows: dashes, separator, command, command.
void DisplayOptions::populateComboBoxList(QComboBox* combo, const QStringList& list)
{
    const QString separator = QString::fromLatin1(cSettingsSet::kSeparator);
    combo->clear();
    if (list.size() == 4) {
        QStringList commands = list;
        commands.removeAll(separator);
        // The dashes become the current item, so filling the combo does not select one of the
        // commands.
        combo->addItem(QStringLiteral("----------"));
        combo->insertSeparator(combo->count());
        for (int i = 0; i < 2 && i < commands.size(); ++i)
            combo->addItem(commands.at(i));
        return;
    }
    for (const QString& entry : list) {
        // A separator takes up a row, so with A, separator, B the entry B has index 2. Indexes
        // found in the combo therefore do not match positions among the set names.
        if (entry == separator)
            combo->insertSeparator(combo->count());
        else
            combo->addItem(entry);
    }
}

// Shows which set is in force after the manager has applied it. Sections without a combo here,
// General among them, are ignored.
void DisplayOptions::setCurrentCBoxValue(QString section, QString name)
{
    if (QComboBox* combo = sectionCombo(section))
        selectSetInCombo(combo, name);
}

// textActivated carries just the text, so this slot and the four below add the section key and
// share one handler.
void DisplayOptions::changeGlobalSetCombo(QString text)
{
    changeSetCombo(kGlobal, text);
}

void DisplayOptions::changeIntensitySetCombo(QString text)
{
    changeSetCombo(kIntensity, text);
}

void DisplayOptions::changeElevationSetCombo(QString text)
{
    changeSetCombo(kElevation, text);
}

void DisplayOptions::changeClassesSetCombo(QString text)
{
    changeSetCombo(kClasses, text);
}

void DisplayOptions::changeMixSetCombo(QString text)
{
    changeSetCombo(kMix, text);
}

void DisplayOptions::changeGeneralSetCombo(QString text)
{
    // General passes its combo directly, because sectionCombo has no entry for it.
    comboBoxUpdateEvent(text, ui.comboBGeneralSettingsSet, kGeneral);
}

void DisplayOptions::changeSetCombo(const QString& section, const QString& text)
{
    comboBoxUpdateEvent(text, sectionCombo(section), section);
}

// Handles four cases in a fixed order: the save command, the delete command, a name entered while
// saving, and an ordinary choice. Choosing the save command makes the combo editable; typing Night
// and pressing Enter returns here with "Night", which is then saved as a new set instead of being
// looked up. The commands are recognised by their text, so a set bearing the same text could not
// be chosen.
void DisplayOptions::comboBoxUpdateEvent(const QString& text, QComboBox* combo, const QString& section)
{
    if (text == m_saveModeMenuItem) {
        if (!m_isSaveModeOn) {
            setComboBoxToSaveMode(combo, true);
            m_ActuallyUpdatedCBox = combo;
        } else {
            // Choosing the save command a second time ends the naming without saving. It is ended
            // on the combo where it began, which may not be the one used now, and the lists are
            // then requested afresh.
            setComboBoxToSaveMode(m_ActuallyUpdatedCBox ? m_ActuallyUpdatedCBox : combo, false);
            m_ActuallyUpdatedCBox = nullptr;
            m_SettingsManager.getSettingsComboRequest();
            for (QComboBox* c : {ui.comboBGlobalSettingsSet, ui.comboBIntensitySettingsSet,
                                 ui.comboBElevationSettingsSet, ui.comboBMixSettingsSet})
                c->setEditable(false);
        }
        return;
    }
    if (text == m_deleteModeMenuItem) {
        emit publishDeleteRequest(section);
        return;
    }
    if (m_isSaveModeOn) {
        // Cleared before the request: if saving leads to a refill of the combo, the refill comes
        // back into this method and would otherwise be taken as another name to save.
        m_isSaveModeOn = false;
        // The request reads the typed name from the combo, so it must run before the combo stops
        // being editable.
        getSettingsRequest(section);
        if (combo)
            combo->setEditable(false);
        m_ActuallyUpdatedCBox = nullptr;
        return;
    }
    if (combo)
        m_PrevSettingsIndex = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    emit publishSettingsSetComboChange(section, text);
}

// The flag is set even when there is no combo to change. The combo must be editable before its
// text is cleared, since it has no edit line until then.
void DisplayOptions::setComboBoxToSaveMode(QComboBox* combo, bool on)
{
    m_isSaveModeOn = on;
    if (!combo)
        return;
    if (!on) {
        combo->setEditable(false);
        return;
    }
    combo->setEditable(true);
    combo->clearEditText();
    combo->setStyleSheet(kNamingStyle);
}

// Drops the name being typed and saves nothing. Outside save mode it returns at once, so a stray
// call does not move a selection.
void DisplayOptions::cancelSaveModeStatus()
{
    if (!m_isSaveModeOn)
        return;
    m_isSaveModeOn = false;
    if (QComboBox* combo = m_ActuallyUpdatedCBox) {
        combo->setEditable(false);
        // Selecting by code does not fire textActivated, so the earlier set is shown again without
        // being applied a second time.
        combo->setCurrentIndex(m_PrevSettingsIndex);
    }
    m_ActuallyUpdatedCBox = nullptr;
}

void DisplayOptions::getEscapeSignal()
{
    cancelSaveModeStatus();
}

// Leads to one save signal for the section; General and unknown keys do nothing.
void DisplayOptions::getSettingsRequest(QString section)
{
    if (section == kGlobal)
        getGlobalSettingsRequest();
    else if (section == kIntensity)
        getIntensitySettingsRequest();
    else if (section == kElevation)
        getElevationSettingsRequest();
    else if (section == kClasses)
        getClassesSettingsRequest();
    else if (section == kMix)
        getMixSettingsRequest();
}

// While the combo is editable, currentText() is the typed name. The other values are read from the
// widgets at this moment, as plain slider positions: a detail of 50 goes out as 50.0, with no
// other conversion.
void DisplayOptions::getGlobalSettingsRequest()
{
    emit publishGlobalSettingsSet_Save(ui.comboBGlobalSettingsSet->currentText(),
                                       ui.hSliderGlobalCloudPointSize->value(), ui.radioBGlobalFixed->isChecked(),
                                       ui.radioBGlobalAuto->isChecked(), ui.hSliderGlobalCloudBrightness->value(),
                                       double(ui.hSliderGlobalCloudDetail->value()));
}

// The end colours come from the dock's members, because the colour buttons are not asked for them.
void DisplayOptions::getIntensitySettingsRequest()
{
    emit publishIntensitySettingsSet_Save(ui.comboBIntensitySettingsSet->currentText(),
                                          ui.spinBIntensityStart->value(), ui.spinBIntensityRange->value(),
                                          minIntensColor, maxIntensColor);
}

// The scheme is saved as the text shown in the read-only line, so that line has to be current
// before a set is saved.
void DisplayOptions::getElevationSettingsRequest()
{
    emit publishElevationSettingsSet_Save(ui.comboBElevationSettingsSet->currentText(),
                                          ui.lEditElevationColorScheme->text(),
                                          ui.checkBElevationSmoothColors->isChecked(),
                                          ui.spinBElevationStart->value(), ui.spinBElevationRange->value());
}

void DisplayOptions::getClassesSettingsRequest()
{
    emit publishClassesSettingsSet_Save(ui.comboBClassesSettingsSet->currentText(), ui.lEditClassesColorScheme->text());
}

void DisplayOptions::getMixSettingsRequest()
{
    // The order is RGB, intensity, elevation, classification, unlike the rows on the page. The
    // four are plain int values, so a mix-up would compile unnoticed. They are taken from the
    // sliders, and a spin box value counts once its slider has followed.
    emit publishMixSettingsSet_Save(ui.comboBMixSettingsSet->currentText(), ui.hSliderMixRGBValue->value(),
                                    ui.hSliderMixIntensityValue->value(), ui.hSliderMixElevationValue->value(),
                                    ui.hSliderMixClassificationValue->value());
}
