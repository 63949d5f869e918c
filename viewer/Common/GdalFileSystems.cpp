#include "Common/GdalFileSystems.h"

#include "Common/EmbeddedCrs.h"
#include "Common/GdalOpenScope.h"
#include "Common/LocalPath.h"
#include "Common/PamSidecar.h"

#include "fileio/InputFile.h"

#include <QString>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_http.h>
#include <cpl_string.h>
#include <cpl_vsi_error.h>
#include <cpl_vsi_virtual.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GdalFileSystems {

namespace {

// The one file system that stays as GDAL has it: files in memory, which the drivers and our
// own writers use. The archives and windows ("/vsigzip/", "/vsizip/", "/vsitar/",
// "/vsisubfile/", "/vsisparse/"...) are closed with the rest: nothing we read needs them, and
// a sidecar naming one would make GDAL inflate whatever it holds.
const char* const kKept[] = {"/vsimem/"};

// The largest ".aux.xml" read: GDAL's own are a few kilobytes; a larger one is a claim of its
// bytes, not a sidecar.
constexpr std::uint64_t kMaxSidecarBytes = std::uint64_t(16) << 20;

// Why the last file was not served on this thread; GdalInput takes it to name the raster.
thread_local QString t_sidecarRefusal;
// Why a file was served without a system it holds, or left out for it, on this thread (the
// first since it was last taken); GdalInput takes it to say the raster opened without it.
thread_local QString t_systemLeftOut;

// The network file systems of GDAL 3.6, closed even where this GDAL was built without one of
// them (a handler installed later would otherwise open). "/vsicurl?" is the one that
// VSIFileManager::GetPrefixes leaves out.
const char* const kNetwork[] = {"/vsicurl/", "/vsicurl?", "/vsicurl_streaming/", "/vsis3/", "/vsis3_streaming/",
                                "/vsigs/", "/vsigs_streaming/", "/vsiaz/", "/vsiaz_streaming/", "/vsiadls/",
                                "/vsioss/", "/vsioss_streaming/", "/vsiswift/", "/vsiswift_streaming/",
                                "/vsiwebhdfs/", "/vsihdfs/"};

// The archives and windows, closed likewise whether or not this GDAL has them.
const char* const kArchives[] = {"/vsigzip/", "/vsizip/",     "/vsitar/",    "/vsi7z/",
                                 "/vsirar/",  "/vsisubfile/", "/vsisparse/", "/vsicrypt/"};

// In place of a file system that must open nothing: every open and look fails. It keeps the
// handler it replaced (when it is the first to replace it) and deletes it when GDAL deletes
// its handlers, as GDAL would have. Over "/vsisparse/", GDAL's own scratch of the read under
// way (Common/GdalOpenScope.h) is still read through that handler: GDAL places a JPEG tile
// it reads reduced so, in a sparse file of its own making that names the raster itself.
class ClosedFileSystem final : public VSIFilesystemHandler {
public:
    ClosedFileSystem(VSIFilesystemHandler* replaced, std::string scratchWindow)
        : m_replaced(replaced), m_scratchWindow(std::move(scratchWindow))
    {
    }

    using VSIFilesystemHandler::Open;
    VSIVirtualHandle* Open(const char* name, const char* access, bool setError, CSLConstList options) override
    {
        if (readsScratch(name, access))
            return m_replaced->Open(name, access, setError, options);
        errno = EACCES;
        if (setError)
            VSIError(VSIE_FileError, "%s: this program reads no file through a network, an archive or a standard stream",
                     name);
        return nullptr;
    }
    int Stat(const char* name, VSIStatBufL* buf, int flags) override
    {
        if (readsScratch(name, "rb"))
            return m_replaced->Stat(name, buf, flags);
        errno = ENOENT;
        return -1;
    }
    bool SupportsSequentialWrite(const char*, bool) override { return false; }
    bool SupportsRandomWrite(const char*, bool) override { return false; }
    bool SupportsRead(const char*) override { return false; }

private:
    bool readsScratch(const char* name, const char* access) const
    {
        return m_replaced && !m_scratchWindow.empty() && name && access && access[0] == 'r' && !std::strchr(access, '+')
               && std::strncmp(name, m_scratchWindow.c_str(), m_scratchWindow.size()) == 0
               && GdalOpenScope::isScratch(name + m_scratchWindow.size());
    }

    std::unique_ptr<VSIFilesystemHandler> m_replaced;
    std::string m_scratchWindow; // the prefix through which GDAL reads its scratch, or empty
};

// A local file open through stdio, as GDAL's own local handle has it (the same buffering);
// only its open differs.
class LocalFileHandle final : public VSIVirtualHandle {
public:
    explicit LocalFileHandle(FILE* fp) : m_fp(fp) {}
    ~LocalFileHandle() override { LocalFileHandle::Close(); }

    int Seek(vsi_l_offset offset, int whence) override
    {
        if (offset > vsi_l_offset(std::numeric_limits<off_t>::max())) {
            errno = EINVAL;
            return -1;
        }
        m_last = Last::None;
        return ::fseeko(m_fp, off_t(offset), whence) == 0 ? 0 : -1;
    }
    vsi_l_offset Tell() override
    {
        const off_t at = ::ftello(m_fp);
        return at < 0 ? 0 : vsi_l_offset(at);
    }
    size_t Read(void* buffer, size_t size, size_t count) override
    {
        // A stream that was written must be positioned before it is read (C11 7.21.5.3).
        if (m_last == Last::Write)
            ::fseeko(m_fp, ::ftello(m_fp), SEEK_SET);
        m_last = Last::Read;
        return std::fread(buffer, size, count, m_fp);
    }
    size_t Write(const void* buffer, size_t size, size_t count) override
    {
        if (m_last == Last::Read)
            ::fseeko(m_fp, ::ftello(m_fp), SEEK_SET);
        m_last = Last::Write;
        return std::fwrite(buffer, size, count, m_fp);
    }
    int Eof() override { return std::feof(m_fp) ? 1 : 0; }
    int Flush() override { return std::fflush(m_fp); }
    int Close() override
    {
        if (!m_fp)
            return 0;
        const int result = std::fclose(m_fp);
        m_fp = nullptr;
        return result == 0 ? 0 : -1;
    }
    int Truncate(vsi_l_offset size) override
    {
        if (size > vsi_l_offset(std::numeric_limits<off_t>::max())) {
            errno = EINVAL;
            return -1;
        }
        std::fflush(m_fp);
        return ::ftruncate(::fileno(m_fp), off_t(size));
    }
    void* GetNativeFileDescriptor() override
    {
        return reinterpret_cast<void*>(static_cast<std::intptr_t>(::fileno(m_fp)));
    }
    // Whether a range of a sparse file holds data (GTiff reports unwritten blocks by it).
    VSIRangeStatus GetRangeStatus(vsi_l_offset offset, vsi_l_offset length) override
    {
#ifdef SEEK_DATA
        if (offset > vsi_l_offset(std::numeric_limits<off_t>::max()))
            return VSI_RANGE_STATUS_UNKNOWN;
        std::fflush(m_fp);
        const int fd = ::fileno(m_fp);
        // stdio keeps its own idea of where the descriptor stands: it is put back.
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        const off_t data = ::lseek(fd, off_t(offset), SEEK_DATA);
        const int error = errno;
        if (here >= 0)
            ::lseek(fd, here, SEEK_SET);
        if (data < 0)
            return error == ENXIO ? VSI_RANGE_STATUS_HOLE : VSI_RANGE_STATUS_UNKNOWN;
        return vsi_l_offset(data) >= offset + length ? VSI_RANGE_STATUS_HOLE : VSI_RANGE_STATUS_DATA;
#else
        (void)offset;
        (void)length;
        return VSI_RANGE_STATUS_UNKNOWN;
#endif
    }
    bool HasPRead() const override { return true; }
    size_t PRead(void* buffer, size_t size, vsi_l_offset offset) const override
    {
        if (offset > vsi_l_offset(std::numeric_limits<off_t>::max()))
            return 0;
        const ssize_t n = ::pread(::fileno(m_fp), buffer, size, off_t(offset));
        return n < 0 ? 0 : size_t(n);
    }

private:
    enum class Last { None, Read, Write };
    FILE* m_fp;
    Last m_last = Last::None;
};

// Opens `name` for GDAL to write (modes "w", "a" and those with "+") without waiting, and keeps
// the descriptor only when it names a regular file: the write-side twin of InputFile::open.
// -1 with `problem` set otherwise.
int openRegularForWriting(const char* name, const std::string& mode, std::string& problem)
{
    constexpr const char* kNotAFile = "not a regular file (a pipe, a device or a folder)";
    const bool update = mode.find('+') != std::string::npos;
    int flags = update ? O_RDWR : O_WRONLY;
    if (mode[0] == 'w')
        flags |= O_CREAT | O_TRUNC;
    else if (mode[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    // What is already no regular file is refused without an open, as InputFile does.
    struct stat named {};
    if (::stat(name, &named) == 0 && !S_ISREG(named.st_mode)) {
        problem = kNotAFile;
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        // A pipe without a reader answers ENXIO to a non-blocking open for writing.
        problem = errno == ENXIO ? kNotAFile : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = kNotAFile;
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// A sidecar's bytes, read and looked at once, served to GDAL from memory: what GDAL parses is
// what was checked, whatever becomes of the path meanwhile.
class MemoryFileHandle final : public VSIVirtualHandle {
public:
    explicit MemoryFileHandle(std::string bytes) : m_bytes(std::move(bytes)) {}

    int Seek(vsi_l_offset offset, int whence) override
    {
        if (whence == SEEK_END)
            offset += m_bytes.size();
        else if (whence == SEEK_CUR)
            offset += m_at;
        m_at = offset;
        m_eof = false;
        return 0;
    }
    vsi_l_offset Tell() override { return m_at; }
    size_t Read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0 || count == 0)
            return 0;
        const vsi_l_offset left = m_at < m_bytes.size() ? m_bytes.size() - m_at : 0;
        const size_t whole = size_t(std::min<vsi_l_offset>(left / size, count));
        std::memcpy(buffer, m_bytes.data() + m_at, whole * size);
        m_at += whole * size;
        if (whole < count)
            m_eof = true;
        return whole;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    int Eof() override { return m_eof ? 1 : 0; }
    int Close() override { return 0; }

private:
    std::string m_bytes;
    vsi_l_offset m_at = 0;
    bool m_eof = false;
};

bool endsWith(const char* name, const char* suffix)
{
    const size_t n = std::strlen(name), k = std::strlen(suffix);
    return n >= k && EQUAL(name + n - k, suffix);
}

bool isScreenedSidecar(const char* name)
{
    return endsWith(name, ".aux.xml") || endsWith(name, ".prj");
}

// A screened sidecar, looked at once and served to GDAL from memory: an ".aux.xml" read whole
// within its bound and written again of the values the program uses (Common/PamSidecar.h),
// a ".prj" as nothing (no system is read from it). Null (with `problem` and errno set) when it
// is not a regular file or is too large.
VSIVirtualHandle* openSidecar(const char* name, std::string& problem)
{
    InputFile file = InputFile::open(name, kMaxSidecarBytes);
    if (file.isOpen() && !GdalOpenScope::allowsOpened(name, file.fd())) {
        problem = "not opened: a link out of the raster's folder";
        errno = EACCES;
        return nullptr;
    }
    if (!endsWith(name, ".aux.xml")) {
        if (file.isOpen())
            return new MemoryFileHandle(std::string());
        problem = file.problem();
        errno = file.error() ? file.error() : EINVAL;
        return nullptr;
    }
    std::string bytes(file.isOpen() ? size_t(file.size()) : 0, '\0');
    if (file.isOpen() && file.readExactly(bytes.data(), bytes.size()))
        return new MemoryFileHandle(PamSidecar::rebuilt(bytes));
    if (file.status() == InputFile::Status::TooLarge) {
        t_sidecarRefusal = QStringLiteral("%1: larger than %2 MB, more than such a file holds; it is not read")
                               .arg(LocalPath::shown(LocalPath::fromBytes(name)))
                               .arg(kMaxSidecarBytes >> 20);
        problem = t_sidecarRefusal.toStdString();
        errno = EFBIG;
    } else {
        problem = file.problem();
        errno = file.status() == InputFile::Status::Missing ? ENOENT : (file.error() ? file.error() : EINVAL);
    }
    return nullptr;
}

// GDAL's local file system, but opening regular files only and never waiting in an open;
// everything but the open is GDAL's own handler's, which it keeps and deletes with itself.
class RegularFilesOnly final : public VSIFilesystemHandler {
public:
    explicit RegularFilesOnly(VSIFilesystemHandler* local) : m_local(local) {}

    using VSIFilesystemHandler::Open;
    VSIVirtualHandle* Open(const char* name, const char* access, bool setError, CSLConstList) override
    {
        // While a raster opens, only the files of its own set exist.
        if (!GdalOpenScope::allowsFile(name)) {
            if (setError)
                VSIError(VSIE_FileError, "%s: not opened: no file of this program's choice names it", name);
            errno = ENOENT;
            return nullptr;
        }
        // "rb", "r+b", "wb+", "ab"...: the kind of open and whether it also reads or writes.
        const char kind = access && access[0] && std::strchr("rwa", access[0]) ? access[0] : 'r';
        const std::string mode = std::string(1, kind) + (access && std::strchr(access, '+') ? "+" : "");
        int fd = -1;
        std::string problem;
        if (mode == "r" && isScreenedSidecar(name)) {
            if (VSIVirtualHandle* sidecar = openSidecar(name, problem))
                return sidecar;
            const int error = errno;
            if (setError)
                VSIError(VSIE_FileError, "%s: %s", name, problem.c_str());
            errno = error;
            return nullptr;
        }
        if (mode == "r") {
            InputFile file = InputFile::open(name);
            if (file.isOpen() && !GdalOpenScope::allowsOpened(name, file.fd())) {
                if (setError)
                    VSIError(VSIE_FileError, "%s: not opened: a link out of the raster's folder", name);
                errno = ENOENT;
                return nullptr;
            }
            if (file.isOpen()) {
                const EmbeddedCrs::Verdict verdict = EmbeddedCrs::judge(file.fd(), file.size(), LocalPath::fromBytes(name));
                if (!verdict.refusal.isEmpty()) {
                    t_sidecarRefusal = verdict.refusal;
                    if (setError)
                        VSIError(VSIE_FileError, "%s", verdict.refusal.toUtf8().constData());
                    errno = EACCES;
                    return nullptr;
                }
                if (!verdict.unread.isEmpty() && t_systemLeftOut.isEmpty())
                    t_systemLeftOut = verdict.unread;
                if (verdict.leaveOut) {
                    // GDAL goes on as without the file.
                    errno = ENOENT;
                    return nullptr;
                }
                fd = file.release();
            } else {
                problem = file.problem();
                errno = file.error() ? file.error() : EINVAL;
            }
        } else {
            fd = openRegularForWriting(name, mode, problem);
        }
        FILE* fp = nullptr;
        if (fd >= 0) {
            // The descriptor was opened with the mode's own flags (fdopen neither creates nor
            // truncates): the stream only wraps it.
            fp = ::fdopen(fd, (mode + "b").c_str());
            if (!fp) {
                problem = std::strerror(errno);
                ::close(fd);
            }
        }
        if (!fp) {
            const int error = errno;
            if (setError)
                VSIError(VSIE_FileError, "%s: %s", name, problem.c_str());
            errno = error;
            return nullptr;
        }
        return new LocalFileHandle(fp);
    }

    int Stat(const char* name, VSIStatBufL* buf, int flags) override
    {
        if (!GdalOpenScope::allowsFile(name)) {
            errno = ENOENT;
            return -1;
        }
        return m_local->Stat(name, buf, flags);
    }
    int Unlink(const char* name) override { return m_local->Unlink(name); }
    int* UnlinkBatch(CSLConstList files) override { return m_local->UnlinkBatch(files); }
    int Mkdir(const char* name, long mode) override { return m_local->Mkdir(name, mode); }
    int Rmdir(const char* name) override { return m_local->Rmdir(name); }
    int RmdirRecursive(const char* name) override { return m_local->RmdirRecursive(name); }
    char** ReadDir(const char* name) override
    {
        return GdalOpenScope::allowsFolder(name) ? m_local->ReadDir(name) : nullptr;
    }
    char** ReadDirEx(const char* name, int maxFiles) override
    {
        return GdalOpenScope::allowsFolder(name) ? m_local->ReadDirEx(name, maxFiles) : nullptr;
    }
    char** SiblingFiles(const char* name) override
    {
        return GdalOpenScope::allowsFile(name) ? m_local->SiblingFiles(name) : nullptr;
    }
    int Rename(const char* from, const char* to) override { return m_local->Rename(from, to); }
    int IsCaseSensitive(const char* name) override { return m_local->IsCaseSensitive(name); }
    GIntBig GetDiskFreeSpace(const char* name) override { return m_local->GetDiskFreeSpace(name); }
    int SupportsSparseFiles(const char* name) override { return m_local->SupportsSparseFiles(name); }
    VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override
    {
        return GdalOpenScope::allowsFolder(name) ? m_local->OpenDir(name, depth, options) : nullptr;
    }
    bool IsLocal(const char* name) override { return m_local->IsLocal(name); }
    bool SupportsSequentialWrite(const char* name, bool temp) override
    {
        return m_local->SupportsSequentialWrite(name, temp);
    }
    bool SupportsRandomWrite(const char* name, bool temp) override { return m_local->SupportsRandomWrite(name, temp); }

private:
    std::unique_ptr<VSIFilesystemHandler> m_local;
};

// GDAL's own HTTP requests (drivers and services that fetch a URL themselves) fail at once.
CPLHTTPResult* refuseRequest(const char* url, CSLConstList, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc, void*,
                             void*)
{
    auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    result->nStatus = 1; // curl's "unsupported protocol"
    result->pszErrBuf = CPLStrdup(CPLSPrintf("%s: this program makes no network request", url ? url : ""));
    return result;
}

VSIFilesystemHandler* localHandler()
{
    // No prefix starts "/": GDAL's handler for plain paths.
    return VSIFileManager::GetHandler("/");
}

} // namespace

QString takeSidecarRefusal()
{
    return std::exchange(t_sidecarRefusal, QString());
}

QString takeSystemLeftOut()
{
    return std::exchange(t_systemLeftOut, QString());
}

bool guarded()
{
    return dynamic_cast<RegularFilesOnly*>(localHandler()) != nullptr
           && dynamic_cast<ClosedFileSystem*>(VSIFileManager::GetHandler("/vsicurl/")) != nullptr;
}

void guard()
{
    CPLHTTPSetFetchCallback(refuseRequest, nullptr);
    VSIFilesystemHandler* const local = localHandler();
    std::set<VSIFilesystemHandler*> replaced;
    const auto close = [&](const std::string& prefix) {
        VSIFilesystemHandler* current = VSIFileManager::GetHandler(prefix.c_str());
        if (dynamic_cast<ClosedFileSystem*>(current))
            return;
        // A prefix GDAL does not know falls to the local handler, which stays where it is; a
        // handler installed under two prefixes ("/vsicurl/" and "/vsicurl?") is kept once.
        const bool keep =
            current != local && !dynamic_cast<RegularFilesOnly*>(current) && replaced.insert(current).second;
        const char* window = "/vsisparse/";
        VSIFileManager::InstallHandler(prefix, new ClosedFileSystem(keep ? current : nullptr,
                                                                    prefix == window ? window : std::string()));
    };
    char** prefixes = VSIFileManager::GetPrefixes();
    for (char** p = prefixes; p && *p; ++p) {
        const std::string prefix = *p;
        if (std::none_of(std::begin(kKept), std::end(kKept), [&](const char* k) { return prefix == k; }))
            close(prefix);
    }
    CSLDestroy(prefixes);
    for (const char* prefix : kNetwork)
        close(prefix);
    for (const char* prefix : kArchives)
        close(prefix);
    if (!dynamic_cast<RegularFilesOnly*>(local))
        VSIFileManager::InstallHandler("", new RegularFilesOnly(local));
}

} // namespace GdalFileSystems
