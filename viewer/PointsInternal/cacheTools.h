#pragma once
// Naming and small files of the cube caches: the cache name of a source path, the folder of
// a cache, cube file names and their pattern, the summary and class-list pair, the header
// copy, the origin file and the edit marker, and the removal of one cache's files. Every
// writer here replaces its file whole and throws std::runtime_error naming the file when it
// cannot. Thread-safe (no state but the cache root, guarded).
#include "PointsInternal/CubeDigest.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SafeFileSet;

class cacheTools {
public:
    // The process's cache root (the application state's cache directory), installed by the
    // services object at start-up; the operations that take no root use it. Reading it while
    // none is installed (an empty root) throws std::logic_error. Thread-safe.
    static void setCacheRoot(const QString& root);
    static QString cacheRoot();

    // The bytes a path is named by: Windows-1250 when that code page holds every character
    // of it, else the name's own bytes (LocalPath::toBytes: UTF-8, and the bytes kept of a name
    // in the desktop's 8-bit encoding).
    static QByteArray pathBytes(const QString& path);
    // MD5 of pathBytes(fileName), 32 lower-case hexadecimal digits.
    static QString getEncryptedFileName(const QString& fileName);
    // cachePath + "/" + first 4 characters of the cache name + "/", created when missing.
    static QString getCacheFilePath(const QString& cachePath, const QString& fileName);

    // How a cache names its cubes. A built cache (the viewer's conversion, Cindrel) names each
    // cube by its grid index, N_x_y_z.cache; the merger, which makes the caches of server
    // downloads, adds the number of the copy, N_x_y_z_n.cache. A cache is of one kind only, so
    // a cube name is read one way: that is what keeps site's cubes apart from site_2019's
    // (site_2019_1_2_3.cache has four numbers after "site_"), and from site_1's.
    enum class CubeNaming { Built, Merged };
    struct SCubeName {
        int x = 0;
        int y = 0;
        int z = 0;
        int copy = -1; // the merged naming's copy number
    };
    // basePath + "_x_y_z.cache" (+ "_copy" before ".cache" when copy >= 0), the numbers as
    // plain signed decimals.
    static QString cubeFileName(const QString& basePath, int x, int y, int z, int copy = -1);
    // The cube of cache `cacheName` that `fileName` (without folder) names, by the one rule
    // that listing, removal and replacement share: exactly the cache name, "_", the numbers of
    // the naming as cubeFileName writes them (no "+", no leading zero, no "-0", within int),
    // ".cache". None for every other name.
    static std::optional<SCubeName> cubeOf(const QString& cacheName, const QString& fileName,
                                           CubeNaming naming = CubeNaming::Built);
    // The cube file names (without folder) of cache `cacheName` in `folder`, sorted by name.
    static QStringList listCubeFiles(const QString& folder, const QString& cacheName,
                                     CubeNaming naming = CubeNaming::Built);
    // Replaces the cache `cacheName` of the set's folder as a whole: the cube files of that
    // name left in set.workFolder() by the builder and the shuffle, then `companions` (file
    // name and bytes, in their order: the header copy last, as it makes the cache count as
    // whole), with the cache's check record (CacheCheck) just before the header copy, the
    // files of the folder that `earlier` takes for the earlier cache's and that the new one
    // lacks removed with the commit. The record takes the digests of the cubes from `written`
    // (the shuffle's, PointCacheRandomizer::digests) where they are of the cubes as they are,
    // and the highest class code the cache's source may hold (a LAS classification byte
    // unless said). Throws SafeFileWriter::Error naming the file.
    static void replaceCache(SafeFileSet& set, const QString& cacheName,
                             const std::vector<std::pair<QString, QByteArray>>& companions,
                             const std::function<bool(const QString& fileName)>& earlier,
                             const CubeDigests* written = nullptr, quint16 highestClass = kLasHighestClass);
    // Whether `fileName` (without folder) is one of the files of cache `cacheName`: its cubes
    // (cubeOf) and the cache name followed by exactly one of the companions' suffixes (.box,
    // .classList, .hdr, .hist, .edit, .src, .check). Not the build lock and its helper, which
    // belong to whoever builds the cache, and no other file that merely begins with the name.
    static bool isFileOfCache(const QString& cacheName, const QString& fileName,
                              CubeNaming naming = CubeNaming::Built);
    // The same rule for the set that replaces the cache (SafeFileSet::MemberRule): a record of
    // an interrupted replacement that names any other file is not obeyed.
    static std::function<bool(const std::string& fileName)> setMembers(const QString& cacheName);
    // Removes every file of cache `cacheName` in `folder` (isFileOfCache), the .hdr first:
    // when it cannot be removed nothing else is. Links are removed themselves. False when
    // any stays.
    static bool removeCacheFiles(const QString& folder, const QString& cacheName,
                                 CubeNaming naming = CubeNaming::Built);

    // Writes fileName + ".box" (112 bytes, count widened to 64 bits, elevation range = the
    // z extent) and fileName + ".classList". Throws when either cannot be written.
    static void writeBBoxFile(const QString& fileName, double xmin, double ymin, double zmin,
                              double xmax, double ymax, double zmax, float mini, float maxi,
                              double firstPointx, double firstPointy, double firstpointz,
                              double cubesize, qint64 numberOfPoints,
                              QVector<int> classVec = QVector<int>());

    // The first 512 bytes of a source (fewer when the file is shorter); none when it cannot
    // be read.
    static std::optional<QByteArray> readHeaderBytes(const QString& sourcePath);
    // basePath + ".hdr" = `header`. Throws when it cannot be written.
    static void writeHeaderCopy(const QString& basePath, const QByteArray& header);
    // Whether the cache at basePath may serve `sourcePath`: its .hdr exists, no .edit marker
    // does, and the .hdr holds the same bytes as the source's first 512.
    static bool isCacheValidFor(const QString& basePath, const QString& sourcePath);

    // OriginFile.info of a folder: the source path as Windows-1250 bytes, no line end; a path
    // Windows-1250 cannot hold is written as a UTF-8 byte-order mark and the name's own bytes
    // (LocalPath::toBytes).
    static constexpr const char* kOriginFileName = "OriginFile.info";
    static void writeOriginFile(const QString& folder, const QString& sourcePath);
    static std::optional<QString> readOriginFile(const QString& folder);

    // basePath + ".edit": the cache holds class changes not yet written to the source, and is
    // built again rather than reused. Its text says what a program that ends now leaves
    // behind (SEditMark); setEditMarker(true) makes an empty one when there is none.
    static void setEditMarker(const QString& basePath, bool present);
    static bool hasEditMarker(const QString& basePath);
    struct SEditMark {
        enum class State {
            Pending, // edits not yet in the source ("pending N", or empty: not known how many)
            Saving,  // being written into the source ("saving N"): it holds all of them or none
            LetGo,   // nothing the user would miss: edits let go, or saved ("let go")
        };
        SEditMark(State state = State::Pending, std::optional<qint64> points = std::nullopt,
                  std::optional<quint64> sourceFile = std::nullopt)
            : state(state), points(points), sourceFile(sourceFile)
        {
        }
        State state;
        std::optional<qint64> points; // whose classes are edited, when known
        // Saving: the source's file number (inode) as the save began. The save replaces the
        // file by a new one, so a source of another number holds the edits, one of this
        // number none of them. Pending: the number as the edits were marked; another number
        // now means the file was replaced since (perhaps by a save whose mark could not be
        // written). Written only with a count.
        std::optional<quint64> sourceFile;
    };
    // The file number (inode) of the file `path` names (through links); none when it is not there.
    static std::optional<quint64> fileNumber(const QString& path);
    // Writes the marker with `mark` (making it when missing); throws when it cannot.
    static void writeEditMarker(const QString& basePath, const SEditMark& mark);
    // The marker's mark; none without a marker. A text this build does not write is Pending
    // with no count: a marker always stands for edits that may be lost.
    static std::optional<SEditMark> readEditMarker(const QString& basePath);
};
