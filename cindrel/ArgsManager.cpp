#include "cindrel/ArgsManager.h"
#include "Common/BoundedXml.h"
#include "Common/LocalPath.h"
#include "Common/LogCategories.h"
#include "fileio/InputFile.h"
#include "fileio/NumberText.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>

#include <limits>
#include <string>

namespace {

// A project file is a few kilobytes; anything near this is not one.
constexpr qint64 kMaxProjectFileSize = 64ll << 20;
// The viewer's project file nests three levels (root, inputs or options, input or class).
constexpr int kMaxProjectDepth = 8;

QStringList decode(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << LocalPath::fromBytes(argv[i]); // a name in the desktop's 8-bit encoding kept as it is
    return list;
}

// How an option was given, when it is more than the option itself: " (-ib.las)" for a
// name glued to it; nothing for the bare option, which the message names already.
QString asGiven(const QString& argument, const QString& option)
{
    return argument == option ? QString() : QStringLiteral(" (%1)").arg(argument);
}

QString firstText(const QDomElement& root, const QString& tag)
{
    const QDomNodeList nodes = root.elementsByTagName(tag);
    return nodes.isEmpty() ? QString() : nodes.at(0).toElement().text();
}

} // namespace

ArgsManager::ArgsManager(int argc, char** argv) : ArgsManager(decode(argc, argv)) {}

ArgsManager::ArgsManager(const QStringList& arguments)
{
    organizeArguments(arguments);
}

void ArgsManager::organizeArguments(const QStringList& arguments)
{
    if (arguments.size() < 2) {
        argsCorrect = false;
        m_problem = QStringLiteral("name the inputs after -i and the output after -o, or a project file after -f");
        return;
    }
    if (arguments.size() == 2 && isOption(arguments.at(1), QStringLiteral("-f"))) {
        argsCorrect = false;
        m_problem = QStringLiteral("no project file follows -f");
        return;
    }
    // One argument alone is read as any other list: an unknown option is named, a lone -i
    // asks for the output.
    args = arguments.mid(1);
    if (paramsWrittenToXml())
        argsCorrect = args.size() > 2 ? refuse(QStringLiteral("the argument %1 follows the project file %2: "
                                                              "the project file names everything")
                                                   .arg(args.at(2), args.at(1)))
                                      : getParamsFromXML(args.at(1));
    else
        argsCorrect = getParamsFromArgs();
}

bool ArgsManager::paramsWrittenToXml() const
{
    return isOption(args.at(0), QStringLiteral("-f"));
}

bool ArgsManager::isOption(const QString& argument, const QString& option)
{
    // A whole argument, or the start of one ("-ia.las"): never inside a file name, where
    // hyphens are common ("tile-overlap.las", "2024-oct/a.las").
    return argument.startsWith(option);
}

bool ArgsManager::getParamsFromArgs()
{
    const QString inOption = QStringLiteral("-i");
    const QString outOption = QStringLiteral("-o");
    bool inInputs = false; // the arguments after "-i" are inputs, up to the next option
    bool sawInput = false;
    bool sawOutput = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (isOption(a, inOption)) {
            if (sawInput)
                return refuse(QStringLiteral("-i is given twice%1: name every input after one -i").arg(asGiven(a, inOption)));
            sawInput = inInputs = true;
            const QString glued = a.mid(inOption.size());
            if (glued.size() > 4)
                inputFileNames << glued;
        } else if (isOption(a, outOption)) {
            if (sawOutput)
                return refuse(QStringLiteral("-o is given twice%1: one output is written").arg(asGiven(a, outOption)));
            // The last argument is never taken for the option: "-o" needs something after it.
            if (i + 1 == args.size())
                return refuse(a == outOption ? QStringLiteral("no output file follows -o")
                                             : QStringLiteral("the output file as the last argument goes "
                                                              "after -o and a blank: -o %1")
                                                   .arg(a.mid(outOption.size())));
            sawOutput = true;
            inInputs = false;
            const QString glued = a.mid(outOption.size());
            if (glued.size() >= 5) {
                outputFileName = glued;
            } else if (isOption(args.at(i + 1), inOption)) {
                return refuse(QStringLiteral("no output file follows -o"));
            } else {
                outputFileName = args.at(++i);
            }
        } else if (a.startsWith(QLatin1Char('-'))) {
            return refuse(QStringLiteral("unknown option %1 (the options are -i, -o and -f)").arg(a));
        } else if (inInputs) {
            inputFileNames << a;
        } else {
            // Ignored, it would leave an input out of the output without a word.
            return refuse(sawOutput ? QStringLiteral("the argument %1 follows the output %2: inputs go after -i")
                                          .arg(a, outputFileName)
                                    : QStringLiteral("the argument %1 follows no option: inputs go after -i")
                                          .arg(a));
        }
    }
    if (!sawOutput)
        return refuse(QStringLiteral("no output file is named: add -o outputFile"));
    return true;
}

bool ArgsManager::refuse(const QString& problem)
{
    m_problem = problem;
    return false;
}

bool ArgsManager::getParamsFromXML(const QString& projectFile)
{
    // Opened and read the one way: a pipe named as the project file is refused at once
    // instead of waiting for a writer.
    std::string content;
    std::string why;
    const InputFile::Status status = InputFile::readAll(LocalPath::toBytes(projectFile).toStdString(),
                                                        std::uint64_t(kMaxProjectFileSize), content, &why);
    if (status != InputFile::Status::Open)
        return refuse(QStringLiteral("can't open file %1: %2").arg(projectFile, QString::fromLocal8Bit(why.c_str())));
    const QByteArray bytes(content.data(), qsizetype(content.size()));
    // No document type is ever expanded (the viewer writes none), and a nesting deeper than
    // the viewer's is refused before the DOM parser spends the square of it.
    QDomDocument document;
    const BoundedXml::Reading read =
        BoundedXml::parse(bytes, kMaxProjectDepth, BoundedXml::DocumentType::Refused, document);
    if (!read.ok())
        return refuse(QStringLiteral("can't load project file %1: %2").arg(projectFile, read.text));
    const QDomElement root = document.documentElement();
    outputFileName = firstText(root, QStringLiteral("output"));
    const QDomNodeList inputs = root.elementsByTagName(QStringLiteral("input"));
    for (int i = 0; i < inputs.size(); ++i)
        inputFileNames << inputs.at(i).toElement().attribute(QStringLiteral("file"));
    qCDebug(lcConversion) << inputs.size();
    outputFilesNameExtension = firstText(root, QStringLiteral("files_name_extension"));
    // An element left empty (or out), or 0 as the viewer writes it, asks for no
    // transformation; one that holds no code is refused, never read as 0, which would drop
    // the transformation without a word.
    const struct {
        const char* element;
        int* code;
    } epsgFields[] = {{"input_epsg", &inputEpsg}, {"output_epsg", &outputEpsg}};
    for (const auto& field : epsgFields) {
        const QString text = firstText(root, QLatin1String(field.element)).trimmed();
        const auto code = NumberText::wholeNumber(text.toStdString(), 0, std::numeric_limits<int>::max());
        if (!text.isEmpty() && !code)
            return refuse(QStringLiteral("%1: %2 \"%3\" is not an EPSG code (a whole number, 0 for none)")
                              .arg(projectFile, QLatin1String(field.element), text));
        *field.code = code ? int(*code) : 0;
    }
    const QDomNodeList classes = root.elementsByTagName(QStringLiteral("class"));
    for (int i = 0; i < classes.size(); ++i) {
        const QString number =
            classes.at(i).toElement().attribute(QStringLiteral("number")).trimmed();
        bool ok = false;
        const int value = number.toInt(&ok, 10);
        // A filter that is no number would match nothing (or class 0) without a word.
        if (!ok || value < -1 || value > 65535)
            return refuse(QStringLiteral("%1: class \"%2\" is not a class number (0 to 65535, or -1 for all)")
                              .arg(projectFile, number));
        classesToConvert << value;
    }
    return true;
}
