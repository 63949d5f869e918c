#pragma once
// The coordinate-system records of a LAS output: each input's records judged as they come
// (a record that could name a file of its author's choice, or that builds nothing, is left
// out and said), and the output's from them. After a change of system the output is named
// by GeoTIFF keys of its EPSG code; otherwise it declares the system of its inputs when
// those that declare one agree (inputs that disagree are warned of, and the output declares
// none), in keys too where the inputs give it in WKT only.
#include "las/LasVlr.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class lasSystemRecords {
public:
    // The GeoTIFF key records (a key directory only) naming EPSG `epsg` as a geographic or
    // projected system, with the vertical system `verticalEpsg` when it is not 0; none for a
    // code outside what a GeoTIFF key holds (1 to 32766).
    static std::vector<LasVlr> geoKeyRecords(int epsg, bool geographic, int verticalEpsg = 0);

    // The coordinate-system records of `input` as its output carries them: its WKT record as
    // the system our context built from it; its GeoTIFF keys as they are. A record that is not
    // proven harmless is left out, and said once naming the input and why: a text that names
    // a file or an address of its author's choice (an init file, grids outside PROJ's data, a
    // "DICT:" entry, a file's name; never opened), a WKT nothing is built from (an empty or cut
    // text, a name), keys whose ESRI definition builds nothing. The points are converted all
    // the same: these records are read as a system only by the next program.
    static std::vector<LasVlr> judged(const QString& input, std::vector<LasVlr> records);

    // Takes the records of the next input of the output (judged); none for an input that
    // declares no system.
    void take(const QString& input, std::vector<LasVlr> records);

    // The records of `output`: GeoTIFF keys of `changedInto` when the points go into that
    // system, else those of its inputs as taken.
    std::vector<LasVlr> forOutput(const QString& output, std::optional<int> changedInto, bool geographic) const;

private:
    // `records`, and GeoTIFF keys of the system when they give it in WKT only (said when
    // the system has no EPSG code).
    static std::vector<LasVlr> withGeoKeysOfWkt(const QString& output, std::vector<LasVlr> records);

    QStringList m_inputs;
    std::vector<std::vector<LasVlr>> m_declared; // per input, in order
};
