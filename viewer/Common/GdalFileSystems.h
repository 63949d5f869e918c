#pragma once
// The file systems through which GDAL reads in this process, for GdalInput only. Whatever a
// file names (an overview file in an ".aux.xml", a mask, a world file, a VRT's source), GDAL
// opens it through its file-system handlers, so the guard sits there and no name can pass it:
//  - the network file systems ("/vsicurl/", "/vsis3/", "/vsiaz/" and the others, with their
//    streaming forms) and the standard streams ("/vsistdin/", "/vsistdout/") are replaced by
//    one that opens nothing, and GDAL's own HTTP requests (CPLHTTPFetch) are answered with a
//    failure before any connection;
//  - while a raster opens, and whenever it is read later on any thread (its set travels with
//    it: Common/GdalScopedDataset.h), the local file system opens, looks at and lists only what
//    that open may read (Common/GdalOpenScope.h): a name read from a file is not there for GDAL,
//    nor is a file beside the raster that is a link leading out of its folder;
//  - the local file system opens regular files only, without waiting: a named pipe or a
//    device in the place of a sidecar is not opened (fileio/InputFile for reading; the same
//    non-blocking open and look at the descriptor for the files GDAL writes).
//  - every other file system (the archives "/vsigzip/", "/vsizip/", "/vsitar/", "/vsi7z/",
//    "/vsirar/", the windows "/vsisubfile/", "/vsisparse/", "/vsicrypt/"...) opens nothing:
//    only the in-memory files stay as GDAL has them, and "/vsisparse/" reads GDAL's own scratch
//    of the read under way (a JPEG strip it reads reduced), nothing else;
//  - the sidecars GDAL reads a system from are served from memory, never as the file wrote
//    them: an ".aux.xml" read whole within a bound and written again of the values the program
//    uses (its transform, its bands' colours, no-data and statistics: Common/PamSidecar.h), a
//    ".prj" as nothing. GDAL reads no system from either. One larger than any such file is not
//    served, and the reason is kept for GdalInput to name the raster;
//  - every other file opened for reading is asked for the definitions it carries inside (a
//    GeoTIFF's keys, an HFA ".aux", a JPEG 2000 file's boxes: Common/EmbeddedCrs.h) before
//    GDAL reads a byte of it: one whose system is refused is not opened, likewise; one whose
//    system is not read is served (GDAL reads it only when asked, and is not asked) or left out
//    (an ".aux"), and why is kept for GdalInput to say the raster opened without it.
// GDALDestroyDriverManager removes the handlers with the rest of GDAL's state; guard() puts
// them back.

#include <QString>

namespace GdalFileSystems {

// Installs the handlers where they are not in place. Not while another thread uses GDAL's
// file systems (GDAL's handler table has no lock): call it before any reader starts, as
// GdalInput::registerDrivers does.
void guard();

// Why the last file refused on this thread was (a sidecar's size, or a file that a coordinate
// system in it names), naming it; empty when none was since the last call, which clears it.
QString takeSidecarRefusal();

// Why a file was served without a system it holds, or left out for it, on this thread (naming
// it and the text), the first since the last call, which clears it; empty when none was.
QString takeSystemLeftOut();

// Whether the handlers are in place. Any thread.
bool guarded();

} // namespace GdalFileSystems
