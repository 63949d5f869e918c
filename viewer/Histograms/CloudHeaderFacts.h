#pragma once
// The facts of a point-cloud file's header that its properties show, read without its
// points: scale factors, counts by return, whether points carry colour and time, the
// format version and the software that wrote it. LAS and LAZ files (by suffix, any case)
// are read through the LAS layer; other files have no header. Any thread.
#include <QString>

#include <array>
#include <optional>

struct SCloudHeaderFacts {
    enum class Kind {
        Unreadable, // the file cannot be opened: nothing is known
        Las,        // a LAS or LAZ header was read
        Refused,    // a LAS or LAZ file whose header the LAS layer refuses (`error` says why)
        Other,      // a text cloud: no header
    };
    Kind kind = Kind::Unreadable;
    QString error;
    double scaleX = 0, scaleY = 0, scaleZ = 0;
    // Points by return 1..5, when the header has five such counts.
    std::optional<std::array<quint64, 5>> pointsByReturn;
    bool perPointRgb = false;
    bool perPointTime = false;
    QString lasVersion;          // "1.2"
    QString generatingSoftware;  // without padding

    static SCloudHeaderFacts read(const QString& path);
};
