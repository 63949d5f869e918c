#pragma once
// The markers' collaborators for their headless tests: groups in a folder of the test's
// own, a coordinate service of the test's own, a recording notifier, the list and the plain
// sink that registers what the readers hand over.
#include "RecordingNotifier.h"

#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerListSink.h"
#include "Markers/MarkersList.h"
#include "Tools/CoordsysInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gdal.h>

#include <gtest/gtest.h>

struct MarkersStage {
    MarkersStage()
    {
        GDALAllRegister();
        coords.setNotifier(&notifier);
        list.setSink(&sink);
        list.setQuestion([this](const QString& title, const QString& text) {
            questions << title + "|" + text;
            return answer;
        });
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    Marker* add(Marker* m) { return list.AddMarker(m); }
    // A marker of a kind from relative vertices.
    static Marker* marker(const QString& name, OGRwkbGeometryType type, std::initializer_list<double3> vertices,
                          const QString& group = QString())
    {
        auto* m = new Marker;
        m->SetName(name);
        m->SetType(type);
        m->SetGroup(group);
        for (const double3& v : vertices)
            m->AddCoords(v);
        return m;
    }

    QTemporaryDir dir;
    RecordingNotifier notifier;
    CoordsysInfo coords;
    MarkerGroupsProperties groups{dir.path() + "/home", notifier};
    MarkersList list{groups, coords, notifier};
    MarkerListSink sink{list, groups};
    QStringList questions;
    bool answer = true;
};
