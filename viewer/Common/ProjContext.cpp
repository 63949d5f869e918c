#include "Tools/ProjContext.h"
#include "Tools/detail/ProjLibrary.h"

#include "fileio/InputFile.h"

#include <QFile>
#include <QStringList>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The directories PROJ may open files in, as real paths (links resolved). Any thread.
class DataDirectories {
public:
    void add(const std::string& dir)
    {
        const std::string real = realPath(dir);
        if (real.empty())
            return;
        const std::lock_guard lock(m_mutex);
        for (const std::string& known : m_dirs)
            if (known == real)
                return;
        m_dirs.push_back(real);
    }
    // Whether `name`, links and ".." resolved, lies inside one of them. A path that names
    // nothing is not inside: there is nothing to open.
    bool contain(const char* name) const
    {
        const std::string real = realPath(name);
        if (real.empty())
            return false;
        const std::lock_guard lock(m_mutex);
        for (const std::string& dir : m_dirs)
            if (real.size() > dir.size() && real.compare(0, dir.size(), dir) == 0
                && (dir.back() == '/' || real[dir.size()] == '/'))
                return true;
        return false;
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

// PROJ's file API over the one way outside files are opened. Only reading is served: the
// files PROJ writes are those of its network cache, and its network is off.
PROJ_FILE_HANDLE* openFile(PJ_CONTEXT*, const char* name, PROJ_OPEN_ACCESS access, void*)
{
    if (access != PROJ_OPEN_ACCESS_READ_ONLY || !name || !dataDirectories().contain(name))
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

int fileExists(PJ_CONTEXT*, const char* name, void*)
{
    struct stat st {};
    return name && dataDirectories().contain(name) && ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

int refuseChange(PJ_CONTEXT*, const char*, void*)
{
    return 0;
}

int refuseRename(PJ_CONTEXT*, const char*, const char*, void*)
{
    return 0;
}

// PROJ's network requests, should anything turn it on again, are refused before any
// connection.
PROJ_NETWORK_HANDLE* refuseRequest(PJ_CONTEXT*, const char* url, unsigned long long, size_t, void*, size_t* read,
                                   size_t errorSize, char* error, void*)
{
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

// `ctx` null: PROJ's default context, which the contexts made later copy (all but the file
// API, which every context of ours gets again).
void closeDoors(const ProjLibrary& proj, PJ_CONTEXT* ctx)
{
    static const PROJ_FILE_API files{1,        openFile,   readFile,     writeFile,    seekFile,    tellFile,
                                     closeFile, fileExists, refuseChange, refuseChange, refuseRename};
    proj.context_set_fileapi(ctx, &files, nullptr);
    proj.context_set_network_callbacks(ctx, refuseRequest, closeRequest, noHeader, readNoRange, nullptr);
    // After PROJ has read PROJ_NETWORK and proj.ini, which it does here first.
    proj.context_set_enable_network(ctx, 0);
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
    resolve(lib.get_id_auth_name, "proj_get_id_auth_name");
    resolve(lib.get_id_code, "proj_get_id_code");
    resolve(lib.identify, "proj_identify");
    resolve(lib.list_get_count, "proj_list_get_count");
    resolve(lib.list_get, "proj_list_get");
    resolve(lib.list_destroy, "proj_list_destroy");
    resolve(lib.int_list_destroy, "proj_int_list_destroy");
    if (!lib.usable())
        return lib;
    for (const QString& own : QString::fromLocal8Bit(lib.info().searchpath).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dataDirectories().add(QFile::encodeName(own).toStdString());
    closeDoors(lib, nullptr);
    return lib;
}

} // namespace

const ProjLibrary& projLibrary()
{
    static const ProjLibrary library = loadLibrary();
    return library;
}

ProjContextPtr makeProjContext(QString* why)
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
    closeDoors(proj, ctx.get());
    proj.log_level(ctx.get(), PJ_LOG_NONE); // failures are reported by the callers
    return ctx;
}

void setProjDataDirectory(pj_ctx* ctx, const QString& dir)
{
    const ProjLibrary& proj = projLibrary();
    if (!proj.usable() || !ctx)
        return;
    dataDirectories().add(QFile::encodeName(dir).toStdString());
    // This directory first; PROJ's own stay behind it, because proj.db is installed there
    // and not beside the program.
    std::vector<QByteArray> paths{QFile::encodeName(dir)};
    for (const QString& own : QString::fromLocal8Bit(proj.info().searchpath).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        paths.push_back(QFile::encodeName(own));
    std::vector<const char*> raw;
    for (const auto& p : paths)
        raw.push_back(p.constData());
    proj.context_set_search_paths(ctx, static_cast<int>(raw.size()), raw.data());
}
