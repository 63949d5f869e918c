#include "Tools/CoordsysInfo.h"

#include "Tools/ICoordsysShell.h"

#include "Common/INotifier.h"
#include "Common/LogCategories.h"
#include "Common/UsableCoordinates.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// The service's log texts, kept as the users of the log know them.
const QString kNoActiveSystem = QStringLiteral("No coordinate system is active");
const QString kNoActiveSystemTo = QStringLiteral("No coordinate system is active to convert from");
const QString kBadParameters = QStringLiteral("Wrong parameters: an output is missing");
const QString kUnknownCode = QStringLiteral("Unknown EPSG code: the coordinate-system table has no parameters for it");
const QString kProjRejected = QStringLiteral("PROJ refused the definition of the coordinate system");

QString tr(const char* text)
{
    return QCoreApplication::translate("CoordsysInfo", text);
}

void logDebug(const QString& text)
{
    qCDebug(lcCore).noquote() << text;
}

void logWarning(const QString& text)
{
    qWarning().noquote() << text;
}

double floorToThousands(double v)
{
    return std::floor(v / 1000.0) * 1000.0;
}

} // namespace

CoordsysInfo::CoordsysInfo() : m_proj(std::make_unique<ProjSession>()) {}

CoordsysInfo::~CoordsysInfo() = default;

bool CoordsysInfo::SetOrigin(double x, double y, double z)
{
    if (!isUsableCoordinate(x) || !isUsableCoordinate(y) || !isUsableCoordinate(z))
        return false;
    Global_Origin.setCoords(floorToThousands(x), floorToThousands(y), floorToThousands(z));
    isGO = true;
    return true;
}

bool CoordsysInfo::SetOrigin(const double3& p)
{
    return SetOrigin(p.getX(), p.getY(), p.getZ());
}

void CoordsysInfo::Reset()
{
    isGO = false;
    Global_Origin.setCoords(0.0, 0.0, 0.0);
    if (m_shell && m_shell->hasRenderer()) {
        m_shell->removeAllClippingBox();
        for (int viewId = 1; viewId <= 4; ++viewId)
            m_shell->resetDocument(viewId);
        m_shell->clearDocument();
    }
    m_origins.originCleared();
}

void CoordsysInfo::showInformation(const QString& title, const QString& text)
{
    if (!m_notifier)
        throw std::logic_error("CoordsysInfo::showInformation - no notifier installed (CoordsysInfo::setNotifier): "
                               + (title + QLatin1String(": ") + text).toStdString());
    m_notifier->showMessage(MessageKind::Information, title, text);
}

bool CoordsysInfo::Initialize()
{
    if (csTable.applicationDirectory().isEmpty())
        csTable.setApplicationDirectory(QCoreApplication::applicationDirPath());
    if (!csInitialized) {
        QString errorText;
        csInitialized = csTable.LoadProj4(&errorText);
        if (!csInitialized)
            showInformation(tr("Initialize error"), errorText);
    }
    if (csInitialized)
        m_proj->setSearchDirectory(csTable.applicationDirectory());
    return csInitialized;
}

LinearUnit CoordsysInfo::linearUnit() const
{
    if (isCSActive() || !m_declaredUnits)
        return m_linearUnit;
    const std::vector<std::optional<LinearUnit>> declared = m_declaredUnits();
    if (declared.empty())
        return LinearUnit();
    const std::optional<LinearUnit>& first = declared.front();
    const bool oneUnit = std::all_of(declared.begin(), declared.end(),
                                     [&first](const std::optional<LinearUnit>& u) { return u && first && *u == *first; });
    if (oneUnit)
        return *first;
    return LinearUnit{tr("units"), 1.0};
}

bool CoordsysInfo::SetActive(int EPSG)
{
    csTable.SetActiveByEPSG(EPSG);
    m_proj->clearCache();
    activeProj = m_proj->prepare(csTable.GetActiveParams());
    m_linearUnit = activeProj ? m_proj->linearUnit(activeProj) : LinearUnit();
    if (!activeProj) {
        showInformation(tr("Error..."),
                        tr("Unable to initialize projection library for projection EPSG %1. "
                           "Error code: %2")
                            .arg(EPSG)
                            .arg(m_proj->lastErrorCode()));
        return false;
    }
    if (m_shell && m_shell->hasMainWindow())
        m_shell->setTitle(QString());
    return true;
}

void CoordsysInfo::ClearActive()
{
    csTable.ClearActive();
    m_proj->clearCache();
    activeProj.reset();
    m_linearUnit = LinearUnit();
    if (m_shell && m_shell->hasMainWindow())
        m_shell->setTitle(QString());
}

QString CoordsysInfo::GetActiveDescription() const
{
    return csTable.GetActiveName();
}

projPJ CoordsysInfo::getProjPJ(int epsg)
{
    const QString definition = csTable.GetParamsByEPSG(epsg);
    if (definition.isEmpty()) {
        logDebug(kUnknownCode);
        return {};
    }
    projPJ system = m_proj->prepare(definition);
    if (!system)
        logDebug(kProjRejected);
    return system;
}

projPJ CoordsysInfo::preparedSystem(int epsg)
{
    if (const auto it = m_preparedByCode.constFind(epsg); it != m_preparedByCode.constEnd())
        return *it;
    projPJ system = getProjPJ(epsg);
    if (system)
        m_preparedByCode.insert(epsg, system);
    return system;
}

bool CoordsysInfo::transformArrays(const projPJ& from, const projPJ& to, size_t count,
                                   double* x, double* y, double* z)
{
    QString error;
    if (m_proj->transform(from, to, count, x, y, z, &error))
        return true;
    logDebug(error);
    return false;
}

bool CoordsysInfo::convertPoint(double inX, double inY, int epsg, Direction direction,
                                double* outX, double* outY)
{
    if (!activeProj) {
        logDebug(direction == Direction::FromExternal ? kNoActiveSystem : kNoActiveSystemTo);
        return false;
    }
    if (!outX || !outY) {
        logDebug(kBadParameters);
        return false;
    }
    if (epsg == GetActiveEPSGCode()) {
        *outX = inX;
        *outY = inY;
        return true;
    }
    const projPJ other = preparedSystem(epsg);
    if (!other)
        return false;
    double x = inX;
    double y = inY;
    const bool ok = direction == Direction::FromExternal
                        ? transformArrays(other, activeProj, 1, &x, &y, nullptr)
                        : transformArrays(activeProj, other, 1, &x, &y, nullptr);
    if (!ok)
        return false;
    *outX = x;
    *outY = y;
    return true;
}

bool CoordsysInfo::coordsFromExternal(double inX, double inY, int sourceEPSGCode,
                                      double* outX, double* outY)
{
    return convertPoint(inX, inY, sourceEPSGCode, Direction::FromExternal, outX, outY);
}

bool CoordsysInfo::coordsToExternal(double inX, double inY, int targetEPSGCode, double* outX,
                                    double* outY)
{
    return convertPoint(inX, inY, targetEPSGCode, Direction::ToExternal, outX, outY);
}

bool CoordsysInfo::coordsFromExternal(double inX, double inY, const projPJ& sourceProj,
                                      double* outX, double* outY)
{
    if (!activeProj) {
        logWarning(kNoActiveSystem);
        return false;
    }
    if (!outX || !outY || !sourceProj) {
        logWarning(kBadParameters);
        return false;
    }
    double x = inX;
    double y = inY;
    if (!transformArrays(sourceProj, activeProj, 1, &x, &y, nullptr))
        return false;
    *outX = x;
    *outY = y;
    return true;
}

bool CoordsysInfo::convertTable(const double* in, int count, int epsg, Direction direction,
                                bool convertZ, double* out)
{
    if (!activeProj) {
        logDebug(kNoActiveSystemTo);
        return false;
    }
    // A missing input array or a negative count would be read out of bounds.
    if (!out || count < 0 || (count > 0 && !in)) {
        logDebug(kBadParameters);
        return false;
    }
    const size_t n = static_cast<size_t>(count);
    if (epsg == GetActiveEPSGCode()) {
        for (size_t i = 0; i < n; ++i) {
            out[3 * i] = in[3 * i];
            out[3 * i + 1] = in[3 * i + 1];
            if (convertZ)
                out[3 * i + 2] = in[3 * i + 2];
        }
        return true;
    }
    const projPJ other = preparedSystem(epsg);
    if (!other)
        return false;
    std::vector<double> x(n, 0.0), y(n, 0.0), z(convertZ ? n : 0, 0.0);
    for (size_t i = 0; i < n; ++i) {
        x[i] = in[3 * i];
        y[i] = in[3 * i + 1];
        if (convertZ)
            z[i] = in[3 * i + 2];
    }
    double* zs = convertZ ? z.data() : nullptr;
    const bool ok = direction == Direction::FromExternal
                        ? transformArrays(other, activeProj, n, x.data(), y.data(), zs)
                        : transformArrays(activeProj, other, n, x.data(), y.data(), zs);
    if (!ok)
        return false;
    for (size_t i = 0; i < n; ++i) {
        out[3 * i] = x[i];
        out[3 * i + 1] = y[i];
        if (convertZ)
            out[3 * i + 2] = z[i];
    }
    return true;
}

bool CoordsysInfo::coordsFromExternalTable(const double* inPts3D, int tableItems,
                                           int sourceEPSGCode, bool convertZ, double* outPts3D)
{
    return convertTable(inPts3D, tableItems, sourceEPSGCode, Direction::FromExternal, convertZ,
                        outPts3D);
}

bool CoordsysInfo::coordsToExternalTable(const double* inPts3D, int tableItems,
                                         int targetEPSGCode, bool convertZ, double* outPts3D)
{
    return convertTable(inPts3D, tableItems, targetEPSGCode, Direction::ToExternal, convertZ,
                        outPts3D);
}
