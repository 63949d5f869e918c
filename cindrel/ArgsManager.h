#pragma once
// The converter's arguments: "-i" input files "-o" output file, or "-f" and the path of a
// conversion project file (CCproject.xml). An option is a whole argument or the start of one
// ("-ia.las" names a.las), never text inside a file name. Parsed once, in
// the constructor; read-only afterwards. Main thread.
#include <QList>
#include <QString>
#include <QStringList>

class ArgsManager {
public:
    // argv[0] is the program; the rest are taken as local 8-bit text (the file system's
    // encoding, so file names round-trip).
    ArgsManager(int argc, char** argv);
    // The same from already decoded arguments (argument 0 is the program).
    explicit ArgsManager(const QStringList& arguments);

    bool areArgsCorrect() const { return argsCorrect; }
    // What is wrong with arguments that cannot be used (what is missing, the unknown option,
    // the argument no option takes, the project file that cannot be read and why); empty
    // when nothing is.
    QString problem() const { return m_problem; }
    QStringList getInputFileNames() const { return inputFileNames; }
    QString getOutputFileName() const { return outputFileName; }
    int getInputCoordsEPSG() const { return inputEpsg; }
    int getOutputCoordsEPSG() const { return outputEpsg; }
    QString getOutputFilesNameExtension() const { return outputFilesNameExtension; }
    QList<int> getClassesToConvert() const { return classesToConvert; }

private:
    void organizeArguments(const QStringList& arguments);
    static bool isOption(const QString& argument, const QString& option);
    bool paramsWrittenToXml() const;
    bool getParamsFromArgs();
    bool getParamsFromXML(const QString& projectFile);
    // Says why the arguments cannot be used (problem()); false.
    bool refuse(const QString& problem);

    bool argsCorrect = true;
    int inputEpsg = 0;
    int outputEpsg = 0;
    QStringList inputFileNames;
    QString outputFileName;
    QString outputFilesNameExtension;
    QList<int> classesToConvert;
    QStringList args; // arguments 1..n
    QString m_problem;
};
