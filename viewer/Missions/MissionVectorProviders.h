#pragma once
// The mission's overlays in the views: the visible SBET and TRJ tracks as polylines, the
// photo footprints of the visible cameras, and the fixed shape of the mission car (a grey
// cone behind a red ball). The first two read private copies of the visible objects handed
// out by sbjTrajectoryIterator, so drawing never changes the mission. Overlays are made
// anew whenever the mission's visibility changes. GUI thread only.
#include "Missions/Mission.h"

#include "RenderingEngine/VectorProvider.h"

#include <QSharedPointer>

#include <vector>

// Shared copies of the visible elements of a vector, one per call, in order; null at the
// end (and again until reset).
template <class T>
class sbjTrajectoryIterator {
public:
    explicit sbjTrajectoryIterator(std::vector<T>* l = nullptr) : list(l) {}
    void reset() { index = 0; }
    QSharedPointer<T> operator++(int)
    {
        if (!list)
            return {};
        while (index < list->size()) {
            QSharedPointer<T> copy(new T((*list)[index++]));
            if (copy->getVisible())
                return copy;
        }
        return {};
    }

    std::vector<T>* list = nullptr;
    unsigned int index = 0;
};

// The colours of the overlays, from the display settings of view 1.
struct MissionOverlayColors {
    SRGBA trjLine{0, 0, 254, 255};
    SRGBA sbetLine{254, 254, 0, 255};
    SRGBA photoLine{254, 254, 0, 255};
};

class MissionVectorProvider : public NewVectorProvider {
public:
    MissionVectorProvider(sbjTrajectoryIterator<trjTrajectory> trj, sbjTrajectoryIterator<sbetTrajectory> sbet,
                          const MissionDrawStyle& style = MissionDrawStyle(),
                          const MissionOverlayColors& colors = MissionOverlayColors());
    void reset(const vectorprovider::Planes& planes = vectorprovider::Planes()) override;
    void reset(int idViewport) override;
    bool getTriangles(int&, vectorprovider::Triangle*) override { return false; }
    bool getLines(int& count, vectorprovider::Line* lines) override;
    bool getTexts(int&, vectorprovider::Text*) override { return false; }

private:
    // Hands out lines of one phase; false when the phase has none left.
    template <class T>
    bool phase(sbjTrajectoryIterator<T>& it, QSharedPointer<T>& piece, int& counter, int& countVertices,
               const SRGBA& color, int capacity, int& written, vectorprovider::Line* lines);

    sbjTrajectoryIterator<trjTrajectory> itTrj;
    sbjTrajectoryIterator<sbetTrajectory> itSbet;
    int counterTrj = 0, counterSbet = 0;
    int countVerticesTrj = 0, countVerticesSbet = 0;
    float* coords = nullptr;
    unsigned char* colors = nullptr;
    QSharedPointer<trjTrajectory> trjPiece;
    QSharedPointer<sbetTrajectory> sbetPiece;
    MissionDrawStyle m_style;
    MissionOverlayColors m_colors;
};
using MissionProviderPtr = QSharedPointer<MissionVectorProvider>;

class VVectorProvider : public NewVectorProvider {
public:
    explicit VVectorProvider(sbjTrajectoryIterator<CameraInfo> it, const MissionDrawStyle& style = MissionDrawStyle(),
                             const MissionOverlayColors& colors = MissionOverlayColors());
    void reset(const vectorprovider::Planes& planes = vectorprovider::Planes()) override;
    void reset(int idViewport) override;
    bool getTriangles(int&, vectorprovider::Triangle*) override { return false; }
    // Throws std::invalid_argument for no room or no array.
    bool getLines(int& count, vectorprovider::Line* lines) override;
    bool getTexts(int&, vectorprovider::Text*) override { return false; }

private:
    sbjTrajectoryIterator<CameraInfo> it;
    int counterCam = 0;
    int countVerticesCam = 0;
    QSharedPointer<CameraInfo> cam_object;
    float* coords = nullptr;
    unsigned char* colors = nullptr;
    int idViewport = 1;
    bool needReset = false;
    MissionDrawStyle m_style;
    MissionOverlayColors m_colors;
};
using VVectorPtr = QSharedPointer<VVectorProvider>;

// The car sign in its own frame: the ball around the origin (the car), the cone's apex 2
// units along -z (the way the car goes: +z points to the point behind it).
class MissionSignVectorProvider : public NewVectorProvider {
public:
    MissionSignVectorProvider() = default;
    void reset(const vectorprovider::Planes& planes = vectorprovider::Planes()) override;
    void reset(int idViewport) override;
    bool getTriangles(int& count, vectorprovider::Triangle* triangles) override;
    bool getLines(int&, vectorprovider::Line*) override { return false; }
    bool getTexts(int&, vectorprovider::Text*) override { return false; }

    static constexpr int kConeTriangles = 6;
    static constexpr int kBallTriangles = 224;

private:
    int headCounter = 0;
    int coneCounter = 0;
};
using MissionSignPtr = QSharedPointer<MissionSignVectorProvider>;
