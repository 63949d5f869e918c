#include "SettingsManager/InitSettingsManager.h"

#include "Common/LocalPath.h"
#include "Common/INotifier.h"
#include "Common/SettingsCopy.h"
#include "Common/StartupFile.h"
#include "Settings/ViewerState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <optional>

cInitSettingsManager::cInitSettingsManager(INotifier& notifier, QObject* parent)
    : cInitSettingsManager(defaultIniFileName(), appstate.getUserHomeConfDirPath(), notifier, parent)
{
}

cInitSettingsManager::cInitSettingsManager(const QString& iniFileName, const QString& confRootDir,
                                           INotifier& notifier, QObject* parent)
    : QObject(parent),
      m_notifier(notifier),
      m_iniFile(usableIniFile(iniFileName, notifier)),
      m_classes(m_iniFile, confRootDir, this),
      m_elevation(m_iniFile, confRootDir, this),
      m_general(m_iniFile, confRootDir, this),
      m_intensity(m_iniFile, confRootDir, this),
      m_mix(m_iniFile, confRootDir, this),
      m_pplacemarks(m_iniFile, confRootDir, this),
      m_trajectories(m_iniFile, confRootDir, this),
      m_global(m_iniFile, confRootDir, this)
{
    connectForwarding();
    if (!m_iniFile.isEmpty() && !LocalPath::exists(m_iniFile))
        warn(QCoreApplication::translate(
            "cInitSettingsManager",
            "The Display Options file is not present.\nPlease recreate it or contact support."));
}

QString cInitSettingsManager::usableIniFile(const QString& iniFileName, INotifier& notifier)
{
    // The sets file is a few kilobytes.
    constexpr qint64 kMaxSetsFileBytes = 4 * 1024 * 1024;
    QString said;
    const std::optional<QByteArray> bytes = StartupFile::readOrSetAside(iniFileName, kMaxSetsFileBytes, &said);
    if (!said.isEmpty()) {
        notifier.showMessage(MessageKind::Warning, QCoreApplication::applicationName(), said);
        // Without sets the views would be given no point size, detail or colouring and draw
        // nothing: this run takes the built-in sets, read-only, so that nothing is written in
        // the place of a pipe or a device, nor where a bad file was moved aside.
        return builtInIniFile();
    }
    if (bytes && !holdsSets(*bytes)) {
        // An empty or damaged file is left as it is (it may be the user's to mend).
        notifier.showMessage(
            MessageKind::Warning, QCoreApplication::applicationName(),
            QCoreApplication::translate("cInitSettingsManager",
                                        "%1 holds no display settings sets; the built-in sets are used and the "
                                        "file is left as it is.")
                .arg(QDir::toNativeSeparators(iniFileName)));
        return builtInIniFile();
    }
    return iniFileName;
}

QString cInitSettingsManager::builtInIniFile()
{
    return QStringLiteral(":/settingsSets/VexalViewer.ini");
}

bool cInitSettingsManager::holdsSets(const QByteArray& iniText)
{
    // A hand-made file may hold sets without their lists; a damaged line elsewhere leaves
    // the rest readable, so any setting at all counts.
    SettingsCopy ini(StartupFile::Content{StartupFile::Outcome::Read, iniText, QString()});
    return !ini.settings().allKeys().isEmpty();
}

QString cInitSettingsManager::defaultIniFileName()
{
    return appstate.getUserHomeDirPath() + QStringLiteral("/VexalViewer.ini");
}

void cInitSettingsManager::connectForwarding()
{
    connect(&m_global, &cSettingsSet::publishGlobalCurrentSettings, this,
            &cInitSettingsManager::publishGlobalCurrentSettings);
    connect(&m_intensity, &cSettingsSet::publishIntensityCurrentSettings, this,
            &cInitSettingsManager::publishIntensityCurrentSettings);
    connect(&m_elevation, &cSettingsSet::publishElevationCurrentSettings, this,
            &cInitSettingsManager::publishElevationCurrentSettings);
    connect(&m_classes, &cSettingsSet::publishClassesCurrentSettings, this,
            &cInitSettingsManager::publishClassesCurrentSettings);
    connect(&m_mix, &cSettingsSet::publishMixCurrentSettings, this,
            &cInitSettingsManager::publishMixCurrentSettings);
    connect(&m_trajectories, &cSettingsSet::publishTrajectoriesCurrentSettings, this,
            &cInitSettingsManager::publishTrajectoriesCurrentSettings);
    connect(&m_pplacemarks, &cSettingsSet::publishPPlacemarksCurrentSettings, this,
            &cInitSettingsManager::publishPPlacemarksCurrentSettings);

    const QList<cSettingsSet*> all = {&m_classes, &m_elevation, &m_general,      &m_intensity,
                                      &m_mix,     &m_pplacemarks, &m_trajectories, &m_global};
    for (cSettingsSet* kind : all) {
        connect(kind, &cSettingsSet::publishCurrentSetName, this,
                &cInitSettingsManager::publishCurrentSetName);
        connect(kind, &cSettingsSet::publishSettingsSetList, this,
                &cInitSettingsManager::publishComboBoxSettingsList);
        connect(kind, &cSettingsSet::publishSaveRefused, this,
                &cInitSettingsManager::warnSaveRefused);
    }
}

void cInitSettingsManager::warn(const QString& text)
{
    m_notifier.showMessage(MessageKind::Warning, QCoreApplication::applicationName(), text);
}

void cInitSettingsManager::warnSaveRefused(QString kindId, QString reason)
{
    warn(reason);
    emit publishSaveRefused(kindId, reason);
}

cSettingsSet* cInitSettingsManager::selectableKind(const QString& sectionId)
{
    const QList<cSettingsSet*> kinds = {&m_global, &m_intensity,    &m_elevation,  &m_classes,
                                        &m_mix,    &m_trajectories, &m_pplacemarks};
    for (cSettingsSet* kind : kinds)
        if (kind->kindId() == sectionId)
            return kind;
    return nullptr;
}

cSettingsSet* cInitSettingsManager::anyKind(const QString& sectionId)
{
    if (sectionId == m_general.kindId())
        return &m_general;
    return selectableKind(sectionId);
}

void cInitSettingsManager::getSettingsComboRequest()
{
    const QList<cSettingsSet*> order = {&m_general, &m_global, &m_elevation,  &m_classes,
                                        &m_intensity, &m_mix,  &m_pplacemarks, &m_trajectories};
    for (cSettingsSet* kind : order)
        kind->GenerateSettingsSetList();
}

void cInitSettingsManager::getSettingsComboRequest(QString sectionId)
{
    if (cSettingsSet* kind = anyKind(sectionId))
        kind->GenerateSettingsSetList();
}

void cInitSettingsManager::getSettingsComboUpdate(QString sectionId, QString setName)
{
    if (cSettingsSet* kind = selectableKind(sectionId)) {
        kind->GetSettingsDetails(setName);
        kind->ApplySettingToWidget();
    }
}

void cInitSettingsManager::getDeleteRequest(QString sectionId)
{
    if (cSettingsSet* kind = selectableKind(sectionId))
        kind->DeleteCurrentSet(kind->currentSet(), false);
}

void cInitSettingsManager::getGlobalSettingsSet(QString name, qint32 pointSize, bool fixedState,
                                                bool autoState, qint32 brightness,
                                                double cloudDetail)
{
    m_global.getGlobalSettingsValues(name, pointSize, fixedState, autoState, brightness, cloudDetail);
}

void cInitSettingsManager::getIntensitySettingsSet(QString name, double start, double range,
                                                   SRGBA minColor, SRGBA maxColor)
{
    m_intensity.getIntensitySettingsValues(name, start, range, minColor, maxColor);
}

void cInitSettingsManager::getElevationSettingsSet(QString name, QString paletteFile, bool smooth,
                                                   double start, double range)
{
    m_elevation.getElevationSettingsValues(name, paletteFile, smooth, start, range);
}

void cInitSettingsManager::getClassesSettingsSet(QString name, QString paletteFile)
{
    m_classes.getClassesSettingsValues(name, paletteFile);
}

void cInitSettingsManager::getMixSettingsSet(QString name, qint32 rgb, qint32 intensity,
                                             qint32 elevation, qint32 classification)
{
    m_mix.getMixSettingsValues(name, rgb, intensity, elevation, classification);
}

void cInitSettingsManager::getTrajectoriesSettingsSet(QString name, qint32 weight, QColor color,
                                                      bool changeColor)
{
    m_trajectories.getTrajectoriesSettingsValues(name, weight, color, changeColor);
}

void cInitSettingsManager::getPhotoPlacemarksSettingsSet(QString name, qint32 weight, QColor color)
{
    m_pplacemarks.getPPlacemarksSettingsValues(name, weight, color);
}

void cInitSettingsManager::getGeneralSettingsSet(
    QString name, qint32 pointSize, bool fixedState, bool autoState, qint32 brightness,
    QString elevationPalette, bool elevationSmooth, double elevationStart, double elevationRange,
    QString intensityPalette, bool intensitySmooth, double intensityStart, double intensityRange,
    QString classesPalette, qint32 mixRgb, qint32 mixElevation, qint32 mixIntensity,
    qint32 mixClassification, qint32 trajectoriesWeight, QColor trajectoriesColor,
    bool trajectoryChange, qint32 placemarksWeight, QColor placemarksColor)
{
    m_general.getGeneralSettingsValues(name, pointSize, fixedState, autoState, brightness,
                                       elevationPalette, elevationStart, elevationRange,
                                       elevationSmooth, intensityPalette, intensityStart,
                                       intensityRange, intensitySmooth, classesPalette, mixRgb,
                                       mixElevation, mixIntensity, mixClassification,
                                       trajectoriesWeight, trajectoriesColor, trajectoryChange,
                                       placemarksWeight, placemarksColor);
}
