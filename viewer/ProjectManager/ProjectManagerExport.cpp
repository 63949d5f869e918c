// Exports through the converter program Cindrel, histogram requests to the histogram
// program Olvenmark, and the extended properties of clouds. Both programs are started by
// full path from the application directory.
#include "ProjectManager/ProjectManagerWidget.h"

#include "Common/LocalPath.h"
#include "Common/FileReplace.h"

#include "ProjectManager/CloudExportJob.h"
#include "ProjectManager/Dialogs/CloudExportDialog.h"
#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntry.h"

#include "PointsConversion/SupportedFormats.h"
#include "Histograms/HistogramLocation.h"

#include "Common/INotifier.h"
#include "Settings/ViewerState.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace {

QDomElement textElement(QDomDocument& doc, const QString& name, const QString& text)
{
    QDomElement e = doc.createElement(name);
    e.appendChild(doc.createTextNode(text));
    return e;
}

QString programPath(const QString& name)
{
    return appstate.getApplicationDirPath() + "/" + name;
}

bool isStartable(const QString& program)
{
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
}

} // namespace

// ---- export ----

QByteArray ProjectManagerWidget::conversionProjectXml(const QSet<quint16>& inputClasses, const QStringList& inputList,
                                                      const QString& output, int inputEpsg, int outputEpsg,
                                                      const QString& fileNamesExtension)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("root");
    doc.appendChild(root);
    // Names in their stored form: a name in the desktop's 8-bit encoding has bytes no UTF-8
    // text carries, which the XML writer would put as "?".
    QDomElement outputElement = textElement(doc, "output", LocalPath::storedText(output));
    root.appendChild(outputElement);
    if (output.contains('*'))
        root.appendChild(textElement(doc, "files_name_extension", fileNamesExtension));
    QDomElement inputs = doc.createElement("inputs");
    root.appendChild(inputs);
    for (const QString& path : inputList) {
        QDomElement input = doc.createElement("input");
        input.setAttribute("file", LocalPath::storedText(path));
        inputs.appendChild(input);
    }
    root.appendChild(outputElement); // moves it behind the inputs
    qCDebug(lcWindow) << "!!!!!!!!!!! input epsg = " << inputEpsg;
    qCDebug(lcWindow) << "!!!!!!!!!!! output epsg = " << outputEpsg;
    root.appendChild(textElement(doc, "input_epsg", QString::number(inputEpsg)));
    root.appendChild(textElement(doc, "output_epsg", QString::number(outputEpsg)));
    QDomElement options = doc.createElement("options");
    root.appendChild(options);
    for (const quint16 id : inputClasses) {
        QDomElement c = doc.createElement("class");
        c.setAttribute("number", id);
        options.appendChild(c);
    }
    // UTF-8, which is what the converter's XML reader assumes of a file without declaration.
    return doc.toByteArray(1);
}

int ProjectManagerWidget::exportsRunning() const
{
    return int(m_exports.size());
}

void ProjectManagerWidget::convertClouds()
{
    QStringList inputs;
    QStringList unsavedEdits; // the converter reads the files: class edits not saved into them are not its
    for (const QModelIndex& index : getSelectedRows()) {
        node* n = m_model->getItem(index);
        const Group g = parentGroupOf(n);
        if (g != Group::Clouds && g != Group::Downloads)
            continue;
        inputs << n->data(velkorEntry::pureNameCol).toString();
        if (appstate.project.isEdited(g == Group::Clouds ? ProjectRowKind::Cloud : ProjectRowKind::Download, inputs.last()))
            unsavedEdits << inputs.last();
    }
    if (inputs.isEmpty()) {
        emit pmMessage(tr("No point clouds to convert"));
        return;
    }
    QStringList unsavedNames;
    for (const QString& name : unsavedEdits)
        unsavedNames << QDir::toNativeSeparators(LocalPath::shown(name));
    const QString withoutEdits = tr("without the unsaved class edits of %1").arg(unsavedNames.join(", "));
    if (!unsavedEdits.isEmpty()
        && !m_services.dialogs->question(
            this, tr("Export Selected"),
            tr("The class edits of %1 are not saved into the file: the export writes the classes the file "
               "holds. To export them, cancel and save them first (Save edition).\n\nExport %2?")
                .arg(unsavedNames.join(", "), withoutEdits))) {
        emit pmMessage(tr("Export not started: the class edits of %1 are not saved").arg(unsavedNames.join(", ")));
        return;
    }
    const int inputEpsg = appstate.coordInfo.GetActiveEPSGCode();
    CloudExportDialog options(this, inputEpsg != 0, inputs.size() > 1);
    if (!m_services.dialogs->execCloudExport(options))
        return;
    const int targetEpsg = options.getTargetEpsg();
    const bool merge = options.writeToOneFile();

    const QString filter = VtFormats.GetFilterString(etLAS, true) + VtFormats.GetFilterString(etTXT, true)
        + tr("All files (*.*)");
    tmpFilter = "las";
    const std::optional<QString> chosen = m_services.dialogs->getExportDestination(this, !merge, filter, tmpFilter);
    if (!chosen || chosen->isEmpty())
        return;
    QString output = *chosen;
    if (!merge)
        output += "/*";
    // OUT.LAS names a LAS file as out.las does: the converter takes suffixes in any case.
    if (!output.endsWith("." + tmpFilter, Qt::CaseInsensitive))
        output += "." + tmpFilter;
    if (merge) {
        // The converter reads every input while it writes the one output: it cannot write
        // onto one of them.
        const QString written = LocalPath::canonical(output); // empty: not there yet
        for (const QString& input : inputs)
            if (!written.isEmpty() && LocalPath::canonical(input) == written) {
                failureNotice(tr("%1 is one of the point clouds exported: the export cannot replace it. Choose "
                                 "another file.")
                                  .arg(QDir::toNativeSeparators(output)),
                              MessageKind::Warning);
                return;
            }
        // The dialog asked about the name chosen, not one a suffix made, and knows nothing of
        // what the file is to the project.
        if (!appstate.project.mayReplace(output, output == *chosen))
            return;
    }

    auto* job = new CloudExportJob(int(inputs.size()), this);
    QString error;
    if (!job->writeProjectFile(appstate.getUserHomeDirPath(),
                               conversionProjectXml(options.getInClasses(), inputs, output, inputEpsg, targetEpsg,
                                                    options.getFilesNameExtension()),
                               error)) {
        delete job;
        qCDebug(lcWindow) << "ProjectManagerWidget::convertClouds() can't create conversion project file:" << error;
        failureNotice(tr("Cannot create Cindrel project file %1").arg(error));
        return;
    }
    const QString program = programPath("Cindrel");
    qCDebug(lcWindow) << "ProjectManagerWidget::convertClouds(): program:" << program;
    if (!isStartable(program)) {
        delete job;
        failureNotice(tr("Cannot find Cindrel") + ": " + program);
        return;
    }
    m_exports << job;
    const QString leftOut = unsavedEdits.isEmpty() ? QString() : withoutEdits;
    connect(job, &CloudExportJob::finished, this,
            [this, job, leftOut](int exitCode, bool crashed, const QString& errors) {
                onExportFinished(job, exitCode, crashed, errors, leftOut);
            });
    connect(job, &CloudExportJob::failedToStart, this,
            [this, job](const QString& reason) { onExportFailedToStart(job, reason); });
    job->start(program);
}

void ProjectManagerWidget::onExportFinished(CloudExportJob* job, int exitCode, bool crashed, const QString& errors,
                                            const QString& leftOut)
{
    m_exports.removeOne(job);
    const int count = job->cloudCount();
    job->deleteLater();
    // What the converter said on its standard error is the reason the user needs.
    const QString said = errors.isEmpty() ? QString() : QStringLiteral(":\n") + errors;
    // The panel's line is cut to its width: the whole reason goes to the message list and a box.
    if (crashed) {
        emit pmMessage(tr("Export of %1 file(s) failed").arg(count));
        failureNotice(tr("Conversion Problem:") + " " + tr("Cindrel crashed") + said);
    } else if (exitCode != 0) {
        const QString text =
            tr("Export of %1 file(s) failed: Cindrel ended with exit code %2").arg(count).arg(exitCode);
        emit pmMessage(text);
        failureNotice(text + said);
    } else {
        // Said whole where an export was let go without the edits on screen.
        const QString done = tr("Export of %1 file(s) finished").arg(count);
        emit pmMessage(leftOut.isEmpty() ? done : done + " " + leftOut);
    }
}

void ProjectManagerWidget::stopExports()
{
    const QList<CloudExportJob*> running = std::exchange(m_exports, {});
    for (CloudExportJob* job : running) {
        job->stop();
        // Said where it can still be read when the window goes: what was asked for is not written.
        const QString text = tr("Export of %1 file(s) stopped").arg(job->cloudCount());
        emit pmMessage(text);
        failureNotice(text + ": " + tr("its output was not written"), MessageKind::Warning);
        delete job;
    }
}

void ProjectManagerWidget::onExportFailedToStart(CloudExportJob* job, const QString& error)
{
    m_exports.removeOne(job);
    const int count = job->cloudCount();
    job->deleteLater();
    emit pmMessage(tr("Export of %1 file(s) failed").arg(count));
    failureNotice(tr("Cannot start Cindrel") + ": " + error);
}

// ---- histograms ----

QString ProjectManagerWidget::histogramFileOf(const QString& sourcePath)
{
    return HistogramLocation::histogramFileOf(sourcePath);
}

void ProjectManagerWidget::generateHistograms()
{
    qCDebug(lcWindow) << "Local settings " << QLocale::system().language();
    QStringList files;
    for (const QModelIndex& index : getSelectedRows()) {
        node* n = m_model->getItem(index);
        const Group g = parentGroupOf(n);
        if (g == Group::Clouds || g == Group::Rasters)
            files << n->data(velkorEntry::pureNameCol).toString();
    }
    if (files.isEmpty())
        return;

    QDomDocument doc("Olvenmark");
    QDomElement root = doc.createElement("Olvenmark");
    doc.appendChild(root);
    const double ox = appstate.coordInfo.GetOriginX(), oy = appstate.coordInfo.GetOriginY(), oz = appstate.coordInfo.GetOriginZ();
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    for (const QString& path : files) {
        const QString result = histogramFileOf(path);
        QDir().mkpath(QFileInfo(result).path());
        QDomElement file = doc.createElement("File");
        root.appendChild(file);
        file.appendChild(textElement(doc, "FilePath", LocalPath::storedText(path)));
        file.appendChild(textElement(doc, "OutputFile", LocalPath::storedText(result)));
        // Only a known extent is written: the program takes an ASCII cloud's from its points
        // when the request has none (rasters are not in the cloud list).
        SDoubleBBox box;
        if (appstate.LASfiles.GetBBox(box, path)) {
            file.appendChild(textElement(doc, "MinX", number(box.m_XMin + ox)));
            file.appendChild(textElement(doc, "MaxX", number(box.m_XMax + ox)));
            file.appendChild(textElement(doc, "MinY", number(box.m_YMin + oy)));
            file.appendChild(textElement(doc, "MaxY", number(box.m_YMax + oy)));
            file.appendChild(textElement(doc, "MinZ", number(box.m_ZMin + oz)));
            file.appendChild(textElement(doc, "MaxZ", number(box.m_ZMax + oz)));
        }
    }
    qCDebug(lcWindow) << "app path " << appstate.getApplicationDirPath();

    // Written whole and renamed into place, so the program never reads half a request.
    const QString requestFile = appstate.getUserHomeDirPath() + "/Olvenmark" + QString::number(requestId) + ".xml";
    FileReplace::Output out(requestFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(doc.toByteArray(1)) < 0 || !out.commit()) {
        failureNotice(tr("Cannot write the histogram request %1: %2").arg(requestFile, out.errorString()));
        return;
    }
    qCDebug(lcWindow).noquote() << doc.toString(1);
    ++requestId;
    startHistogramProgram(requestFile);
}

void ProjectManagerWidget::startHistogramProgram(const QString& requestFile)
{
    const QString program = programPath("Olvenmark");
    if (!isStartable(program)) {
        failureNotice(tr("The histogram program is missing: %1").arg(program));
        return;
    }
    if (histCreatorProcess) {
        // One program at a time: this request starts it again when the running one ends (a
        // result that exists already is left as it is).
        pendingHistogramRequest = requestFile;
        return;
    }
    auto* process = new QProcess(this);
    histCreatorProcess = process;
    connect(process, &QProcess::errorOccurred, this, [this, process, program](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failureNotice(tr("Cannot start the histogram program %1: %2").arg(program, process->errorString()));
            process->deleteLater();
            pendingHistogramRequest.clear();
        }
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        histCreatorProcess = nullptr;
        if (status == QProcess::CrashExit)
            failureNotice(tr("Conversion Problem:") + " " + tr("the histogram program crashed"));
        else if (exitCode != 0)
            failureNotice(tr("The histogram program ended with exit code %1").arg(exitCode));
        const QString next = std::exchange(pendingHistogramRequest, QString());
        if (!next.isEmpty())
            startHistogramProgram(next);
    });
    qCDebug(lcWindow) << "arg " << requestFile;
    process->start(program, {requestFile});
    qCDebug(lcWindow) << "Process state " << process->state();
}

void ProjectManagerWidget::extendedPropertiesLAS()
{
    appstate.LASfiles.SetLongOperation(true);
    const QModelIndexList rows = getSelectedRows();
    const double ox = appstate.coordInfo.GetOriginX(), oy = appstate.coordInfo.GetOriginY(), oz = appstate.coordInfo.GetOriginZ();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        node* n = m_model->getItem(*it);
        if (parentGroupOf(n) != Group::Clouds || isBusyCloud(n))
            continue;
        if (n->childNumber() < 0)
            break;
        SCloudProperties cloud;
        cloud.fileName = n->data(velkorEntry::pureNameCol).toString();
        cloud.histogramFile = histogramFileOf(cloud.fileName);
        SDoubleBBox box;
        if (appstate.LASfiles.GetBBox(box, cloud.fileName)) {
            cloud.hasExtent = true;
            cloud.maxX = box.m_XMax + ox;
            cloud.maxY = box.m_YMax + oy;
            cloud.maxZ = box.m_ZMax + oz;
            cloud.minX = box.m_XMin + ox;
            cloud.minY = box.m_YMin + oy;
            cloud.minZ = box.m_ZMin + oz;
            cloud.points = appstate.LASfiles.GetPointsNumber(cloud.fileName);
        }
        if (!m_services.dialogs->showCloudProperties(this, cloud))
            break;
    }
    appstate.LASfiles.SetLongOperation(false);
}
