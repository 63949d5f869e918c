#include "Common/ProjContext.h"
#include "Common/LocalPath.h"
#include "Common/ProjLibrary.h"

#include "fileio/InputFile.h"

#include <QFile>
#include <QStringList>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The directories PROJ may open files in, as real paths (links resolved), in the order a plain
// name is looked for. Any thread.
class DataDirectories {
public:
    // `first`: looked in before those known already.
    void add(const std::string& dir, bool first = false)
    {
        const std::string real = realPath(dir);
        if (real.empty())
            return;
        const std::lock_guard lock(m_mutex);
        std::erase(m_dirs, real);
        m_dirs.insert(first ? m_dirs.begin() : m_dirs.end(), real);
    }
    // Whether `name` lies inside one of them, links and ".." resolved: a file that is there
    // resolves inside, a missing one has its nearest existing folder there. A relative name
    // is the working directory's, never inside.
    bool hold(const char* name) const
    {
        if (!name || name[0] != '/')
            return false;
        std::string probe(name);
        std::string real = realPath(probe);
        const bool present = !real.empty();
        while (real.empty()) {
            const std::size_t slash = probe.find_last_of('/');
            if (slash == std::string::npos || slash == 0)
                return false;
            probe.resize(slash);
            real = realPath(probe);
        }
        const std::lock_guard lock(m_mutex);
        for (const std::string& dir : m_dirs) {
            if (!present && real == dir)
                return true;
            if (real.size() > dir.size() && real.compare(0, dir.size(), dir) == 0
                && (dir.back() == '/' || real[dir.size()] == '/'))
                return true;
        }
        return false;
    }
    // Where PROJ is to look for the plain name `name`: the first directory holding a regular
    // file of that name, else a path in the first directory, which names nothing. Empty when
    // no directory is known.
    std::string find(const char* name) const
    {
        const std::lock_guard lock(m_mutex);
        for (const std::string& dir : m_dirs) {
            const std::string path = dir + '/' + name;
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                return path;
        }
        return m_dirs.empty() ? std::string() : m_dirs.front() + '/' + name;
    }

private:
    static std::string realPath(const std::string& path)
    {
        char* real = path.empty() ? nullptr : ::realpath(path.c_str(), nullptr);
        if (!real)
            return {};
        std::string result(real);
        std::free(real);
        return result;
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_dirs;
};

DataDirectories& dataDirectories()
{
    static DataDirectories dirs;
    return dirs;
}

// The addresses PROJ makes up for a plain name it lacks start with this (its endpoint in a
// watched context); an address a definition names does not. Unguessable, so that no
// definition can pass for one of PROJ's own.
const std::string& ownEndpoint()
{
    static const std::string endpoint = [] {
        std::random_device random;
        return "http://proj-data-" + std::to_string(random()) + std::to_string(random()) + ".invalid/";
    }();
    return endpoint;
}

// `user` is the ProjRequests of a watched context, null for the others.
void note(void* user, const char* name)
{
    if (!user || !name)
        return;
    QStringList& outside = static_cast<ProjRequests*>(user)->outside;
    const QString text = QString::fromUtf8(name);
    if (!outside.contains(text))
        outside.append(text);
}

// PROJ's file API over the one way outside files are opened. Only reading is served: the
// files PROJ writes are those of its network cache, and its network is off.
PROJ_FILE_HANDLE* openFile(PJ_CONTEXT*, const char* name, PROJ_OPEN_ACCESS access, void* user)
{
    if (!name)
        return nullptr;
    if (!dataDirectories().hold(name)) {
        note(user, name);
        return nullptr;
    }
    if (access != PROJ_OPEN_ACCESS_READ_ONLY)
        return nullptr;
    InputFile file = InputFile::open(name);
    if (!file.isOpen())
        return nullptr;
    const int fd = file.release();
    FILE* fp = ::fdopen(fd, "rb");
    if (!fp)
        ::close(fd);
    return reinterpret_cast<PROJ_FILE_HANDLE*>(fp);
}

size_t readFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, void* buffer, size_t bytes, void*)
{
    return std::fread(buffer, 1, bytes, reinterpret_cast<FILE*>(handle));
}

size_t writeFile(PJ_CONTEXT*, PROJ_FILE_HANDLE*, const void*, size_t, void*)
{
    return 0;
}

int seekFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, long long offset, int whence, void*)
{
    return ::fseeko(reinterpret_cast<FILE*>(handle), off_t(offset), whence) == 0;
}

unsigned long long tellFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, void*)
{
    const off_t at = ::ftello(reinterpret_cast<FILE*>(handle));
    return at < 0 ? 0 : static_cast<unsigned long long>(at);
}

void closeFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, void*)
{
    std::fclose(reinterpret_cast<FILE*>(handle));
}

int fileExists(PJ_CONTEXT*, const char* name, void* user)
{
    if (!name)
        return 0;
    if (!dataDirectories().hold(name)) {
        note(user, name);
        return 0;
    }
    struct stat st {};
    return ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

int refuseChange(PJ_CONTEXT*, const char*, void*)
{
    return 0;
}

int refuseRename(PJ_CONTEXT*, const char*, const char*, void*)
{
    return 0;
}

// A plain name in PROJ's data directories only: without a finder PROJ tries the name in the
// working directory last. Copied into every context made from the default one.
const char* findFile(PJ_CONTEXT*, const char* name, void*)
{
    thread_local std::string found;
    found = name ? dataDirectories().find(name) : std::string();
    return found.empty() ? nullptr : found.c_str();
}

// PROJ's network requests, should anything turn it on again, are refused before any
// connection; a watched context notes the address.
PROJ_NETWORK_HANDLE* refuseRequest(PJ_CONTEXT*, const char* url, unsigned long long, size_t, void*, size_t* read,
                                   size_t errorSize, char* error, void* user)
{
    if (url && std::strncmp(url, ownEndpoint().c_str(), ownEndpoint().size()) != 0)
        note(user, url);
    if (read)
        *read = 0;
    if (error && errorSize > 0)
        std::snprintf(error, errorSize, "%s: this program makes no network request", url ? url : "");
    return nullptr;
}

void closeRequest(PJ_CONTEXT*, PROJ_NETWORK_HANDLE*, void*) {}

const char* noHeader(PJ_CONTEXT*, PROJ_NETWORK_HANDLE*, const char*, void*)
{
    return nullptr;
}

size_t readNoRange(PJ_CONTEXT*, PROJ_NETWORK_HANDLE*, unsigned long long, size_t, void*, size_t errorSize,
                   char* error, void*)
{
    if (error && errorSize > 0)
        std::snprintf(error, errorSize, "this program makes no network request");
    return 0;
}

// `ctx` null: PROJ's default context, which the contexts made later copy (its file finder
// and its network setting, not its file API, which every context of ours gets again).
// `requests` non-null: a watched context, of addresses when `addresses`.
void closeDoors(const ProjLibrary& proj, PJ_CONTEXT* ctx, ProjRequests* requests = nullptr, bool addresses = false)
{
    static const PROJ_FILE_API files{1,        openFile,   readFile,     writeFile,    seekFile,    tellFile,
                                     closeFile, fileExists, refuseChange, refuseChange, refuseRename};
    proj.context_set_fileapi(ctx, &files, requests);
    proj.context_set_file_finder(ctx, findFile, nullptr);
    proj.context_set_network_callbacks(ctx, refuseRequest, closeRequest, noHeader, readNoRange, requests);
    // After PROJ has read PROJ_NETWORK and proj.ini, which it does here first.
    proj.context_set_enable_network(ctx, 0);
    if (requests && addresses) {
        // Asked, so that an address shows; answered by refuseRequest. Nothing is cached.
        proj.grid_cache_set_enable(ctx, 0);
        proj.context_set_url_endpoint(ctx, ownEndpoint().c_str());
        proj.context_set_enable_network(ctx, 1);
    }
}

ProjLibrary loadLibrary()
{
    ProjLibrary lib;
    // Kept for the life of the process: sessions and systems may live until its end.
    void* handle = dlopen(VX_PROJ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        lib.failure = QStringLiteral("the PROJ library cannot be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return lib;
    }
    const auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function && lib.failure.isEmpty())
            lib.failure = QStringLiteral("the PROJ library %1 has no %2").arg(QLatin1String(VX_PROJ_LIBRARY),
                                                                               QLatin1String(name));
    };
    resolve(lib.context_create, "proj_context_create");
    resolve(lib.context_destroy, "proj_context_destroy");
    resolve(lib.context_set_enable_network, "proj_context_set_enable_network");
    resolve(lib.context_set_network_callbacks, "proj_context_set_network_callbacks");
    resolve(lib.context_set_fileapi, "proj_context_set_fileapi");
    resolve(lib.context_set_file_finder, "proj_context_set_file_finder");
    resolve(lib.context_set_url_endpoint, "proj_context_set_url_endpoint");
    resolve(lib.grid_cache_set_enable, "proj_grid_cache_set_enable");
    resolve(lib.as_wkt, "proj_as_wkt");
    resolve(lib.crs_get_geodetic_crs, "proj_crs_get_geodetic_crs");
    resolve(lib.log_level, "proj_log_level");
    resolve(lib.info, "proj_info");
    resolve(lib.context_set_search_paths, "proj_context_set_search_paths");
    resolve(lib.destroy, "proj_destroy");
    resolve(lib.create, "proj_create");
    resolve(lib.is_crs, "proj_is_crs");
    resolve(lib.context_errno, "proj_context_errno");
    resolve(lib.context_errno_string, "proj_context_errno_string");
    resolve(lib.get_type, "proj_get_type");
    resolve(lib.create_crs_to_crs_from_pj, "proj_create_crs_to_crs_from_pj");
    resolve(lib.normalize_for_visualization, "proj_normalize_for_visualization");
    resolve(lib.errno_reset, "proj_errno_reset");
    resolve(lib.trans_generic, "proj_trans_generic");
    resolve(lib.errno_, "proj_errno");
    resolve(lib.get_source_crs, "proj_get_source_crs");
    resolve(lib.crs_get_sub_crs, "proj_crs_get_sub_crs");
    resolve(lib.get_name, "proj_get_name");
    resolve(lib.crs_get_coordinate_system, "proj_crs_get_coordinate_system");
    resolve(lib.cs_get_axis_count, "proj_cs_get_axis_count");
    resolve(lib.cs_get_axis_info, "proj_cs_get_axis_info");
    resolve(lib.get_id_auth_name, "proj_get_id_auth_name");
    resolve(lib.get_id_code, "proj_get_id_code");
    resolve(lib.identify, "proj_identify");
    resolve(lib.list_get_count, "proj_list_get_count");
    resolve(lib.list_get, "proj_list_get");
    resolve(lib.list_destroy, "proj_list_destroy");
    resolve(lib.int_list_destroy, "proj_int_list_destroy");
    resolve(lib.is_equivalent_to_with_ctx, "proj_is_equivalent_to_with_ctx");
    resolve(lib.create_from_database, "proj_create_from_database");
    resolve(lib.as_proj_string, "proj_as_proj_string");
    resolve(lib.crs_get_datum_forced, "proj_crs_get_datum_forced");
    if (!lib.usable())
        return lib;
    for (const QString& own : QString::fromLocal8Bit(lib.info().searchpath).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dataDirectories().add(LocalPath::toBytes(own).toStdString());
    closeDoors(lib, nullptr);
    return lib;
}

} // namespace

const ProjLibrary& projLibrary()
{
    static const ProjLibrary library = loadLibrary();
    return library;
}

namespace {

ProjContextPtr makeContext(ProjRequests* requests, bool addresses, QString* why)
{
    const ProjLibrary& proj = projLibrary();
    if (!proj.usable()) {
        if (why)
            *why = proj.failure;
        return {};
    }
    ProjContextPtr ctx(proj.context_create(), [destroy = proj.context_destroy](pj_ctx* c) {
        if (c)
            destroy(c);
    });
    if (!ctx) {
        if (why)
            *why = QStringLiteral("no PROJ context");
        return {};
    }
    closeDoors(proj, ctx.get(), requests, addresses);
    proj.log_level(ctx.get(), PJ_LOG_NONE); // failures are reported by the callers
    return ctx;
}

} // namespace

ProjContextPtr makeProjContext(QString* why)
{
    return makeContext(nullptr, false, why);
}

ProjContextPtr makeWatchedProjContext(ProjRequests& requests, bool addresses, QString* why)
{
    return makeContext(&requests, addresses, why);
}

bool loadProj(QString* why)
{
    const ProjLibrary& proj = projLibrary();
    if (!proj.usable() && why)
        *why = proj.failure;
    return proj.usable();
}

void setProjDataDirectory(pj_ctx* ctx, const QString& dir)
{
    const ProjLibrary& proj = projLibrary();
    if (!proj.usable() || !ctx)
        return;
    dataDirectories().add(LocalPath::toBytes(dir).toStdString(), true);
    // This directory first; PROJ's own stay behind it, because proj.db is installed there
    // and not beside the program.
    std::vector<QByteArray> paths{LocalPath::toBytes(dir)};
    for (const QString& own : QString::fromLocal8Bit(proj.info().searchpath).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        paths.push_back(LocalPath::toBytes(own));
    std::vector<const char*> raw;
    for (const auto& p : paths)
        raw.push_back(p.constData());
    proj.context_set_search_paths(ctx, static_cast<int>(raw.size()), raw.data());
}
