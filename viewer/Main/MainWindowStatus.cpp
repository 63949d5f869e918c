// The status bar: the six labels, the information line with its history, and the
// window's side of the notifier.
#include "Main/MainWindow.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "Main/FailureReport.h"
#include "Main/IMainWindowDialogs.h"
#include "Main/MainWindowForm.h"
#include "Main/StatusListModel.h"

#include "Common/StringUtils.h"
#include "PointsConversion/CloudConvertManager.h"
#include "Renderer/Renderer.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/QLabelClickable.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

void MainWindow::createStatusBar()
{
    // The four lines of words share the bar's width by their stretch and elide to it; the
    // number of points and the coordinates keep the width their digits need. No label asks
    // for more than a few characters, so the bar never holds the window wider than a screen.
    auto add = [this](ElidedLabel* label, const QString& text, int indent, int stretch) {
        if (indent)
            label->setIndent(indent);
        label->setWholeText(text);
        statusBar()->addWidget(label, stretch);
    };
    const auto fitting = [](QLabel* label, const QString& widest) {
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(widest) + 2 * label->indent());
    };
    funcNameLabel = new ElidedLabel(this);
    add(funcNameLabel, tr("Here comes function name"), 0, 3);
    messageLabel = new ElidedLabel(this);
    add(messageLabel, tr("Here comes app status commands"), 0, 6);
    infoLabel = new QLabelClickable(this);
    add(infoLabel, QString(), 3, 7);
    projectManagerLabel = new ElidedLabel(this);
    projectManagerLabel->setObjectName(QStringLiteral("panelMessageLabel"));
    add(projectManagerLabel, QStringLiteral(" "), 3, 3);
    numPtsLabel = new QLabel(this);
    numPtsLabel->setIndent(3);
    fitting(numPtsLabel, QStringLiteral("99 999 999 999"));
    statusBar()->addWidget(numPtsLabel);
    coordsLabel = new ElidedLabel(this);
    add(coordsLabel, QString(), 3, 0);
    fitting(coordsLabel, QStringLiteral("9 999 999.999, 9 999 999.999, -9 999.999"));

    connect(&conversions(), &CloudConvertManager::loadProgress, this, &MainWindow::pmMessage);
    failureReport = new FailureReport(
        {[this] { return conversions().waitingCount() > 0 || conversions().startedCount() > 0; },
         [this](const QString& text) { statusInfo(text, mlError); },
         [this](const QString& text) {
             return dialogs().messageKeptOpen(this, MessageKind::Error, tr("Error message"), text);
         }},
        this);
    // Queued: a box may wait for the user, and the queue's signal comes while it holds its lock.
    connect(&conversions(), &CloudConvertManager::queueEmptied, failureReport, &FailureReport::workEnded,
            Qt::QueuedConnection);
    connect(infoLabel, &QLabelClickable::clicked, this, &MainWindow::trig_infoLabel);

    setPrevStatusPromptAndName();
    statusCoords(QStringLiteral("%1 %2 %3").arg(0).arg(0).arg(0));
    statusPoints(0);
    statusInfo(QStringLiteral(" "), mlInfo);
}

QLabel* MainWindow::infoLine() const
{
    return infoLabel;
}

void MainWindow::setElided(ElidedLabel* label, const QString& text)
{
    if (label)
        label->setWholeText(text);
}

void MainWindow::statusFuncName(const QString& info)
{
    setElided(funcNameLabel, info);
}

void MainWindow::statusMessage(const QString& info)
{
    setElided(messageLabel, info);
}

void MainWindow::statusCoords(const QString& info)
{
    setElided(coordsLabel, info);
}

void MainWindow::pmMessage(const QString& info)
{
    setElided(projectManagerLabel, info);
}

// The four slots of the information line differ only in what the debug output says.
void MainWindow::showInfoLine(const QString& prefix, const QString& given, int level, bool notice)
{
    if (!infoLabel)
        return;
    // A file name holding the bytes of the desktop's own 8-bit encoding is said in it, a
    // failure in the user's words.
    const QString info = LocalPath::shownText(userErrorText(given));
    // A routine message of the same load (a cloud added) would replace a notice before it can
    // be read: it goes to the history only while the notice is held.
    if (notice || !noticeShown.isValid() || noticeShown.hasExpired(kNoticeHoldMs)) {
        setElided(infoLabel, info);
        if (notice)
            noticeShown.start();
        else
            noticeShown.invalidate();
    }
    if (level < 0)
        qDebug().noquote() << prefix << info;
    else
        qDebug().noquote() << prefix << level << info;
    // The line shows the two ends of a long text; the status list keeps it whole, to be read
    // after later messages have taken the line.
    statusInfoMsgs.prepend(info);
}

void MainWindow::statusInfo(const QString& info, MessageLevel level)
{
    showInfoLine(QStringLiteral("StatusInfo:"), info, int(level), level >= mlWarning);
}

void MainWindow::statusError(const QString& info)
{
    showInfoLine(QStringLiteral("StatusError:"), info, -1, true);
}

void MainWindow::statusWarning(const QString& info)
{
    showInfoLine(QStringLiteral("StatusWarning:"), info, -1, true);
}

void MainWindow::statusSuccess(const QString& info)
{
    showInfoLine(QStringLiteral("StatusSuccess:"), info, -1, false);
}

void MainWindow::statusPoints(qint64 points)
{
    if (!numPtsLabel)
        return;
    numPtsLabel->setText(StringUtils::IntToMilions(points));
    numPtsLabel->update();
}

void MainWindow::showPixelSize(const QString& info)
{
    ui->label_PixSize->setText(info);
    ui->label_PixSize->update();
}

void MainWindow::setPrevStatusPromptAndName()
{
    previousFuncName = tr("MoveRotate");
    const Renderer* renderer = getRendererPtr();
    if (renderer && renderer->isStereoModeEnabled())
        previousStatusFuncPrompt = tr("Ctrl+LMB - rotate, Ctrl+RMB - pan, Mouse wheel - zoom in/out, "
                                      "Ctrl+Mouse wheel - stereo adjust");
    else
        previousStatusFuncPrompt = tr("Ctrl+LMB - rotate, Ctrl+RMB - pan, Mouse wheel - zoom in/out");
    statusFuncName(previousFuncName);
    statusMessage(previousStatusFuncPrompt);
}

void MainWindow::trig_infoLabel()
{
    StatusListModel history;
    history.setMsgs(statusInfoMsgs);
    dialogs().exec(history);
}

void MainWindow::errorString(const QString& err)
{
    dialogs().message(this, MessageKind::Error, tr("Error message"), userErrorText(err));
}

void MainWindow::updateDebugInfo(const QMap<QString, QVariant>& info)
{
    auto gauge = [&info](const char* currentKey, const char* maxKey, QProgressBar* bar, QLabel* current,
                         QLabel* max) {
        const double c = info.value(QLatin1String(currentKey)).toDouble();
        const double m = info.value(QLatin1String(maxKey)).toDouble();
        bar->setValue(m > 0 ? int(100 * c / m) : 0);
        current->setText(info.value(QLatin1String(currentKey)).toString());
        max->setText(info.value(QLatin1String(maxKey)).toString());
    };
    gauge("textureBufferCurrent", "textureBufferMax", ui->progressBarTextureBuffer, ui->labelTextureBufferCurrent,
          ui->labelTextureBufferMax);
    gauge("tileQueueCurrent", "tileQueueMax", ui->progressBarTileQueue, ui->labelTileQueueCurrent,
          ui->labelTileQueueMax);
}

// --- INotifier ---

void MainWindow::showStatus(const QString& text, MessageLevel level)
{
    statusInfo(text, level);
}

// Every text of the libraries reaches the user through these: a failure is said in words
// (Common/ErrorText.h), whatever path it took.
void MainWindow::showMessage(MessageKind kind, const QString& title, const QString& text)
{
    dialogs().message(this, kind, title, userErrorText(text));
}

void MainWindow::reportFailure(const QString& text)
{
    if (failureReport)
        failureReport->add(userErrorText(text));
    else
        showMessage(MessageKind::Error, tr("Error message"), text);
}
