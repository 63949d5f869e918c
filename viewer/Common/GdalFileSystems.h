#pragma once
// The file systems through which GDAL reads in this process, for GdalInput only. Whatever a
// file names (an overview file in an ".aux.xml", a mask, a world file, a VRT's source), GDAL
// opens it through its file-system handlers, so the guard sits there and no name can pass it:
//  - the network file systems ("/vsicurl/", "/vsis3/", "/vsiaz/" and the others, with their
//    streaming forms) and the standard streams ("/vsistdin/", "/vsistdout/") are replaced by
//    one that opens nothing, and GDAL's own HTTP requests (CPLHTTPFetch) are answered with a
//    failure before any connection;
//  - the local file system opens regular files only, without waiting: a named pipe or a
//    device in the place of a sidecar is not opened (fileio/InputFile for reading; the same
//    non-blocking open and look at the descriptor for the files GDAL writes).
// Only the in-memory files and the archive and window formats over local files stay as GDAL
// has them: their inner names pass through the handlers above again.
// GDALDestroyDriverManager removes the handlers with the rest of GDAL's state; guard() puts
// them back.

namespace GdalFileSystems {

// Installs the handlers where they are not in place. Not while another thread uses GDAL's
// file systems (GDAL's handler table has no lock): call it before any reader starts, as
// GdalInput::registerDrivers does.
void guard();

// Whether the handlers are in place. Any thread.
bool guarded();

} // namespace GdalFileSystems
