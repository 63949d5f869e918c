#pragma once
// One stored point of a trajectory. SBET records keep their seventeen values (latitude and
// longitude turned into degrees) and the position projected into the active coordinate
// system; TRJ records hold their projected position in the geographic fields too (a TRJ
// file knows no latitude). Positions are global coordinates, never reduced by the origin.
struct sbetrec {
    double gpstime = 0, latitude = 0, longitude = 0, altitude = 0;
    double ewVel = 0, nsVel = 0, vertVel = 0;
    double attRoll = 0, attPitch = 0, attHead = 0, angWander = 0;
    double ewAcc = 0, nsAcc = 0, vertAcc = 0;
    double xaxAngRate = 0, yaxAngRate = 0, zaxAngRate = 0;
    double x = 0, y = 0, z = 0;

    double getGpsTime() const { return gpstime; }
    double getLatitude() const { return latitude; }
    double getLongitude() const { return longitude; }
    double getAltitude() const { return altitude; }
    double getEWVelocity() const { return ewVel; }
    double getNSVelocity() const { return nsVel; }
    double getVerticalVelocity() const { return vertVel; }
    double getAttitudeRoll() const { return attRoll; }
    double getAttitudePitch() const { return attPitch; }
    double getAttitudeHead() const { return attHead; }
    double getWanderAngle() const { return angWander; }
    double getEWAcceleration() const { return ewAcc; }
    double getNSAcceleration() const { return nsAcc; }
    double getVerticalAcceleration() const { return vertAcc; }
    double getXaxAngularRate() const { return xaxAngRate; }
    double getYaxAngularRate() const { return yaxAngRate; }
    double getZaxAngularRate() const { return zaxAngRate; }
    double getX() const { return x; }
    double getY() const { return y; }
    double getZ() const { return z; }
};

struct trjrec : sbetrec {};

// The size of the records in the files.
constexpr int kSbetRecordSize = 136;
constexpr int kTrjHeaderSize = 960;
constexpr int kTrjRecordSize = 64;
