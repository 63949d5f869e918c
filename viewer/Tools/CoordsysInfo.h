#pragma once
// The coordinate-system service: the global origin that every in-memory coordinate is
// relative to, the table of EPSG systems with the active one, and conversions of points
// between the active system and any other EPSG system through PROJ.
//
// One instance lives in the application state and is used from the GUI thread; the
// converter's writers each own one on their thread. An instance is not thread-safe.
//
// Conversions take and give x = easting or longitude and y = northing or latitude (whatever
// axis order the registry lists), geographic coordinates in degrees.
#include "Common/BaseClass.h"
#include "Tools/CoordSysTable.h"
#include "Tools/OriginDecider.h"
#include "Tools/ProjSession.h"
#include "VelkorGeometry/CVector3d.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ICoordsysShell;
class INotifier;

class CoordsysInfo {
public:
    enum retInfo { riCoords, riRange, riMin, riMax };

    CoordsysInfo();
    ~CoordsysInfo();
    CoordsysInfo(const CoordsysInfo&) = delete;
    CoordsysInfo& operator=(const CoordsysInfo&) = delete;

    // Where the service's messages go: the window's boxes, or the converter's console. A
    // message while none is installed throws std::logic_error.
    void setNotifier(INotifier* notifier) { m_notifier = notifier; }
    // The viewer's window and renderer, which hold the title and the state that depends on
    // the origin. Null (the converter, and the viewer before its window exists): there is
    // no window, so no title to rebuild and nothing to clear.
    void setShell(ICoordsysShell* shell) { m_shell = shell; }
    // Where the EPSG tables are read from; the program's directory by default.
    // Tables read from another directory are read again, from this one, by the next
    // Initialize(): what is loaded follows the directory it is said to come from.
    void setApplicationDirectory(const QString& dir)
    {
        if (dir != csTable.applicationDirectory())
            csInitialized = false;
        csTable.setApplicationDirectory(dir);
    }

    // Global origin. Every item the viewer opens takes a claim of origins() as it is opened
    // and makes what it keeps relative to GetOrigin() once placed: the decider alone sets the
    // origin, by opening order. SetOrigin is its step (and a fixed origin for programs that
    // open no items): each coordinate floored to whole 1000s. False, and the origin left as it
    // was, when a coordinate is not usable (Common/UsableCoordinates.h): no view could show
    // data there.
    OriginDecider& origins() { return m_origins; }
    bool SetOrigin(double x, double y, double z);
    bool SetOrigin(const double3& p);
    CVector3d GetOrigin() const { return CVector3d(Global_Origin); }
    double GetOriginX() const { return Global_Origin.getX(); }
    double GetOriginY() const { return Global_Origin.getY(); }
    double GetOriginZ() const { return Global_Origin.getZ(); }
    bool isGOSet() const { return isGO; }
    // Clears the origin and, through the shell, the clipping boxes and document sheets; a new
    // opening order starts (OriginDecider::originCleared).
    void Reset();

    // Loads the tables once (a failed load is retried by the next call); true once loaded.
    bool Initialize();
    // Makes the system with that code active (an unknown code keeps the active one) and
    // prepares it; false, after telling the user, when it cannot be prepared.
    bool SetActive(int EPSG);
    // No system active, as at a start without a default one: lengths are then in the units the
    // opened clouds declare.
    void ClearActive();
    int GetActiveEPSGCode() const { return csTable.GetActiveEPSGCode(); }
    QString GetActiveDescription() const;
    bool isCSActive() const { return GetActiveEPSGCode() != 0; }
    bool IsActiveEPSGSet() const { return activeProj != nullptr; }
    QString GetDescription(int epsg) const { return csTable.GetNameByEPSG(epsg); }
    int GetEPSGCode(const QString& name) const { return csTable.GetEPSGByName(name); }
    bool IsXVertical(int epsg) const { return csTable.IsXVertical(epsg); }
    // The unit the coordinates are counted in: every length, area and density the window shows
    // is labelled with it. The active system's; while none is active, the one unit every
    // opened cloud declares (declaredUnits), metres while no cloud is open, and "units" when
    // the clouds declare none or differing ones: a length is then a number of the clouds' own
    // unknown units, and a sheet takes one as a metre.
    LinearUnit linearUnit() const;
    // What each opened cloud declares its coordinates are counted in, asked for at each
    // linearUnit() while no system is active (none for a cloud that declares none). The
    // viewer's state installs the reading of its loaded clouds; without it nothing is open.
    using DeclaredUnits = std::function<std::vector<std::optional<LinearUnit>>()>;
    void setDeclaredUnits(DeclaredUnits units) { m_declaredUnits = std::move(units); }
    // A newly prepared system, owned by the caller; null (logged) for an unknown code or a
    // definition PROJ rejects. Use it with this instance, on its thread.
    projPJ getProjPJ(int epsg);

    // Point conversions; true on success, the outputs untouched on failure (logged).
    bool coordsFromExternal(double inX, double inY, int sourceEPSGCode, double* outX,
                            double* outY);
    bool coordsFromExternal(double inX, double inY, const projPJ& sourceProj, double* outX,
                            double* outY);
    bool coordsToExternal(double inX, double inY, int targetEPSGCode, double* outX,
                          double* outY);
    // Conversions of tableItems points stored as x, y, z triples; z only when convertZ
    // (otherwise the output's z is untouched).
    bool coordsFromExternalTable(const double* inPts3D, int tableItems, int sourceEPSGCode,
                                 bool convertZ, double* outPts3D);
    bool coordsToExternalTable(const double* inPts3D, int tableItems, int targetEPSGCode,
                               bool convertZ, double* outPts3D);

    coordSysTable csTable;

private:
    enum class Direction { FromExternal, ToExternal };
    bool convertPoint(double inX, double inY, int epsg, Direction direction, double* outX,
                      double* outY);
    bool convertTable(const double* in, int count, int epsg, Direction direction, bool convertZ,
                      double* out);
    bool transformArrays(const projPJ& from, const projPJ& to, size_t count, double* x,
                         double* y, double* z);
    projPJ preparedSystem(int epsg);
    void showInformation(const QString& title, const QString& text);

    double3 Global_Origin;
    bool isGO = false;
    projPJ activeProj;
    bool csInitialized = false;
    LinearUnit m_linearUnit;
    DeclaredUnits m_declaredUnits;

    ICoordsysShell* m_shell = nullptr;
    INotifier* m_notifier = nullptr;
    std::unique_ptr<ProjSession> m_proj;
    QHash<int, projPJ> m_preparedByCode;  // systems of the table, prepared once each
    OriginDecider m_origins{*this};
};
