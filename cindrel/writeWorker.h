#pragma once
// What every output format of the converter shares: the inputs, the output name with its
// one-output-per-input pattern ("*"), the class filter, the optional change of x and y from
// one EPSG system into another, and the reports. A subclass writes
// its format in convert(), on the calling thread; the program runs one writer once.
//
// Every report is also a line on standard error, and a writer remembers whether anything
// failed, so that the program's exit code can tell a failed or empty run from a good one.
// Each output keeps one account (beginOutput .. reportOutputDone) of what it does not hold as
// its inputs do: the points left out and the values changed, each kind said once with how
// many of how many points.
#include "pointread/CCPoint.h"
#include "cindrel/ConsoleNotifier.h"
#include "Tools/CoordsysInfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class cloudReader;
class readFactory;

class writeWorker : public QObject {
    Q_OBJECT
public:
    explicit writeWorker(QObject* parent = nullptr);
    ~writeWorker() override;

    // Makes the input system active and checks that the output system is known. False,
    // reported, when either fails: the conversion must not run (it would write unconverted
    // coordinates).
    bool setCoordsTransformation(int inputCoordsEPSG, int outputEpsg);
    void setOutputFilesNameExt(const QString& extension) { outputFilesNameExt = extension; }
    // Takes the output name, the inputs and the class filter. An input named again (the same
    // file under any spelling) is taken once; with "*", an input whose output is that of an
    // earlier input is not taken (inputsNotTaken): no output of a run replaces another.
    void prepare(const QString& fName, const QStringList& fileList, const QList<int>& classes);
    // The inputs as named again (each: the repeat, then the name it repeats), and the inputs of
    // a "*" pattern whose output an earlier input has (each: the input, then that one).
    const QList<QStringList>& repeatedInputs() const { return m_repeated; }
    const QList<QStringList>& inputsNotTaken() const { return m_notTaken; }
    // Says both, the second as an error (the run fails); called once, before convert.
    void reportInputsNotTaken();
    // The inputs taken, in the order given.
    const QStringList& inputs() const { return inFilesList; }
    // False, reported, when an output of this conversion is one of its inputs: replacing the
    // output would destroy that input.
    bool checkOutputsAreNotInputs();
    // Why the files named cannot be used at all, naming the first such file; empty when they
    // can: an input that is there but is no regular file (a pipe would never end, a device
    // never), opened as every input is, without waiting; or a file this conversion would
    // replace that is no regular file (it is left as it is). Missing inputs are for the
    // conversion to report.
    QString unusableFile() const;
    virtual void convert(QString fName, QStringList fileList, QList<int> classes) = 0;

    // Whether any report of a failure was made (an input missing or unreadable, an output
    // not written).
    bool hasFailed() const { return m_failed; }
    // Output files completed, and points written into them.
    int outputsWritten() const { return m_outputsWritten; }
    // The names of the outputs completed, in the order written.
    const QStringList& outputsDone() const { return m_outputsDone; }
    // The outputs this conversion writes (one, or one per input taken for a name with "*"),
    // by the names it was given.
    QStringList outputsPlanned() const;
    qint64 pointsWritten() const { return m_pointsWritten; }
    // What an output written (a name as outputsPlanned gives it) is on disk, as the words that
    // say it was written name it: the file of that name, or a cache's files.
    virtual QString filesWritten(const QString& output) const { return output; }

    // The output of one input for an output name holding "*": every "*" replaced by the
    // input's file name without its last suffix, followed by the name extension (or
    // "_exported" when it is empty).
    QString getOutFileName(const QString& inFile, const QString& regex) const;
    // Whether a point of this class is written: no filter, the filter [-1], or its class (as
    // the input holds it, 0 to 65535) in the filter. A -1 among other classes stands for 255.
    bool exportPoint(const CCPoint& point) const { return m_classPasses[point.classification] != 0; }

    // Whether an output that leaves out `leftOut` of the `taken` points that passed the class
    // filter keeps the survey: a few strays, never a part of it. Few is at most
    // kMostLeftOut points and at most one in kTakenPerLeftOut of the points.
    static constexpr qint64 kMostLeftOut = 10;
    static constexpr qint64 kTakenPerLeftOut = 100;
    static bool fewLeftOut(qint64 leftOut, qint64 taken)
    {
        return leftOut <= kMostLeftOut && leftOut * kTakenPerLeftOut <= taken;
    }

    // A coordinate moved by less than this part of its inputs' step moved by the arithmetic
    // (offsets of millions in doubles), not for the output: every writer says a move only beyond.
    static constexpr double kMovePerStepSaid = 1e-3;
    static bool moveIsSaid(double move, double inputStep)
    {
        return inputStep > 0.0 ? move > inputStep * kMovePerStepSaid : move > 0.0;
    }

signals:
    void conversionEnded(QString fName);
    void error(QString threadName, QString error);
    void errorNoFile(QString threadName);
    void errorHeader(QString threadName);
    void status(QString threadName, QString status);

protected:
    // The point files this conversion writes under the names it was given (none for a cache,
    // whose files no reader takes).
    virtual QStringList plannedOutputs() const { return outputsPlanned(); }
    // What one output name makes on disk, so that two names of one output compare equal: the
    // file it names (canonical where its folder is there).
    virtual QString outputIdentity(const QString& output) const;
    // The file a name stands for: its canonical path where it is there, else the canonical
    // path of its folder and its name, else its clean absolute path.
    static QString fileIdentity(const QString& name);
    // The file an input's name stands for, however it is named (a link, a hard link, another
    // spelling): its device and inode where it is there, else fileIdentity.
    static QString inputIdentity(const QString& name);
    // The files that are there now and that this conversion replaces or removes.
    virtual QStringList replacedFiles() const { return plannedOutputs(); }
    // Why the writer would refuse to replace `path` (what stands there), in its own words;
    // empty when it would replace it.
    virtual std::string outputRefusal(const std::string& path) const;
    // x, y into the output system when a change was set up; false when it fails (x and y
    // are then unchanged).
    bool convertCoordsIfNeeded(double& x, double& y);
    bool isTransforming() const;
    // Keeps the points of a block that pass the class filter, with x and y in the output
    // system; points whose change fails are dropped and counted as left out of the output.
    void filterAndConvert(std::vector<CCPoint>& points);
    // Whether the output system is geographic (degrees); none without a change of system.
    std::optional<bool> outputIsGeographic();

    // A reader of the input, opened; null after reporting when there is none or it cannot
    // be opened.
    cloudReader* openReader(const QString& input);
    // Reports what went wrong while reading; the lines that gave no point go into the
    // output's account as points left out. Deletes it.
    void finishReader(cloudReader* reader, const QString& input);

    void reportError(const QString& name, const QString& text);
    void reportNoFile();
    void reportHeaderError(const QString& name);
    // Begins the account of one output's points: those that pass the class filter (counted by
    // filterAndConvert) with the text lines that gave none (finishReader), those of them left
    // out, by reason, and the values changed, by kind.
    void beginOutput();
    // `points` more of the output's points that passed the class filter (filterAndConvert) are
    // left out by the writer, for the reason `why` says, naming the input.
    void leaveOut(qint64 points, const QString& why);
    // `points` of the output's points were taken without the class filter (a writer that
    // applies none counts its points here, filterAndConvert's being uncalled).
    void takePoints(qint64 points) { m_taken += points; }
    // `points` of the output's points changed by `kind` (one CCPoint::Changed bit) on their way
    // in, for a writer that counts them itself.
    void countChanged(CCPoint::Changed kind, qint64 points);
    // A change of the output's values that is not one point's (a coarser step than its
    // inputs'), said with the output's other changes.
    void noteChange(const QString& what) { m_changeNotes << what; }
    // Why the output `name` may not be written for what it leaves out (more than fewLeftOut
    // allows, how many of how many and why); empty when it may.
    QString tooManyLeftOut(const QString& name) const;
    // `input`, of the output being written, could not be read (opened, or to its end).
    void notRead(const QString& input);
    // Why the output `name` is not written when an input of it could not be read, naming
    // those that could not.
    QString notReadRefusal(const QString& name) const;
    // What a refusal of the output `name` says of the file it would have replaced: that it is
    // kept ("; an earlier file of this name is kept") where there is one, nothing where none is.
    virtual QString earlierKept(const QString& name) const;
    // An output completed: counted, and what it left out of its inputs' points said once
    // (the points left out, how many of how many and why; the values changed as the output
    // holds them, how many of how many; the fields not in keptFields() of each input opened
    // for it). Without a name: the conversion's one output, from all its inputs.
    void reportOutputDone(qint64 points, const QString& name, const QStringList& inputs);
    void reportOutputDone(qint64 points) { reportOutputDone(points, outFileName, inFilesList); }
    // The fields beyond x, y and z that this output keeps (PointFields names), and how the
    // warning says what the output holds.
    virtual QStringList keptFields() const = 0;
    virtual QString outputHolds() const = 0;
    // Whether an output just written may replace the file of its name: only when every input
    // was read to its end, it leaves out no more than a few of its points (fewLeftOut) and it
    // holds a point. Otherwise says why (an unread input, or more left out, is a failure: the
    // output is not written) and that an earlier file of that name is kept.
    bool keepOutput(const QString& name, qint64 points, bool allInputsRead);

    QString outFileName;
    QStringList inFilesList;
    CoordsysInfo coordInfo;
    int outputCoordsEPSG = 0;
    QString outputFilesNameExt;
    QList<int> classesToConvert;
    readFactory* factory = nullptr;

private:
    // The changes the readers marked on these points (CCPoint::changed), counted into the
    // account of the output.
    void countChanges(const std::vector<CCPoint>& points);
    // "3 of 1200 point(s)", and why they are left out, of the output being written.
    QString leftOutCount() const;
    QString leftOutReasons() const;

    QList<QStringList> m_repeated;
    QList<QStringList> m_notTaken;
    ConsoleNotifier m_notifier;
    std::vector<std::uint8_t> m_classPasses; // per class code, 0 to 65535
    std::vector<double> m_xyzIn;
    std::vector<double> m_xyzOut;
    // The account of the output being written (beginOutput).
    qint64 m_taken = 0;       // points that passed the class filter
    qint64 m_rejectedLines = 0; // text lines of the inputs that gave no point
    qint64 m_unconverted = 0; // of them, those whose change of system failed
    std::array<double, 3> m_firstUnconverted{}; // as the input holds it
    qint64 m_leftOutPoints = 0; // of them, all those left out
    QStringList m_leftOutWhy;
    std::array<qint64, CCPoint::kChangeKinds> m_changed{}; // of the points taken, per kind of change
    QStringList m_changeNotes;
    QStringList m_notRead; // the inputs that could not be read (notRead)
    QHash<QString, QStringList> m_leftOut; // per input opened, its fields this output leaves out
    bool m_failed = false;
    int m_outputsWritten = 0;
    QStringList m_outputsDone;
    qint64 m_pointsWritten = 0;
};
