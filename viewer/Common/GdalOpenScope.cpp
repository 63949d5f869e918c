#include "Common/GdalOpenScope.h"
#include "Common/LocalPath.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <QByteArray>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// What a name is made of, as GDAL forms the names beside a file: the folder part exactly as
// written, and the file name, whose case GDAL may take from the folder's listing.
struct Split {
    std::string folder;
    std::string file;
};

Split split(const char* name)
{
    // CPLGetPath and CPLGetFilename hand out a buffer of their own: copied at once.
    return Split{CPLGetPath(name), CPLGetFilename(name)};
}

bool sameFileName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && EQUAL(a.c_str(), b.c_str());
}

std::mutex& everywhereMutex()
{
    static std::mutex m;
    return m;
}

QStringList& everywhere()
{
    static QStringList list;
    return list;
}

void recordEverywhere(const QString& name)
{
    const std::lock_guard lock(everywhereMutex());
    QStringList& list = everywhere();
    list << name;
    if (list.size() > GdalOpenScope::kRefusedKept)
        list.erase(list.begin(), list.begin() + (list.size() - GdalOpenScope::kRefusedKept));
}

// The folder a path leads to after every link; empty when it leads nowhere.
std::string resolvedFolder(const std::string& folder)
{
    char* resolved = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string text = resolved;
    std::free(resolved);
    return text;
}

// The folder of the file open as `fd`, after every link; empty when it cannot be told.
std::string folderOfDescriptor(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size())
        return {};
    target.resize(size_t(n));
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos || target.front() != '/')
        return {};
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

constexpr const char* kMemory = "/vsimem/";

} // namespace

struct GdalOpenScope::State {
    Kind kind;
    std::string folder;
    // The raster's folder after every link, where its files beside it must be; empty when the
    // folder could not be resolved (then no file beside it is).
    std::string realFolder;
    // The file names a driver may open as a dataset, the user's own first (once).
    std::vector<std::string> datasets;
    std::vector<bool> opened;
    // The file names GDAL's file system may open or look at (a raster's; the datasets among them).
    std::vector<std::string> files;
    // The reading threads of one dataset take turns; a mutex all the same, the set is shared.
    mutable std::mutex mutex;
    QStringList refused;

    ~State();

    void refuse(const char* name)
    {
        const QString text = LocalPath::fromBytes(name);
        {
            const std::lock_guard lock(mutex);
            if (refused.contains(text))
                return;
            refused << text;
        }
        recordEverywhere(text);
    }

    bool wasRefused(const char* name) const
    {
        const std::lock_guard lock(mutex);
        return refused.contains(LocalPath::fromBytes(name));
    }

    // The index in `datasets` of `name`, -1 when it is none of them.
    int dataset(const char* name) const
    {
        const Split s = split(name);
        if (s.folder != folder)
            return -1;
        for (size_t i = 0; i < datasets.size(); ++i)
            if (sameFileName(s.file, datasets[i]))
                return int(i);
        return -1;
    }

    bool file(const char* name) const
    {
        const Split s = split(name);
        if (s.folder != folder)
            return false;
        for (const std::string& f : files)
            if (sameFileName(s.file, f))
                return true;
        return false;
    }
};

namespace {

// One set put on the thread, and the in-memory files there when it was put (the names at the
// top of "/vsimem/"): what GDAL makes for itself afterwards is new.
struct Frame {
    GdalOpenScope::State* set;
    std::shared_ptr<const std::vector<std::string>> before;
};

thread_local std::vector<Frame> t_frames;

GdalOpenScope::State* current()
{
    return t_frames.empty() ? nullptr : t_frames.back().set;
}

std::shared_ptr<const std::vector<std::string>> memoryFiles()
{
    auto names = std::make_shared<std::vector<std::string>>();
    char** listed = VSIReadDir(kMemory);
    for (char** n = listed; n && *n; ++n)
        names->emplace_back(*n);
    CSLDestroy(listed);
    std::sort(names->begin(), names->end());
    return names;
}

// The in-memory files GDAL made while a set was on a thread, each that set's own while it lives.
std::mutex& scratchMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, const GdalOpenScope::State*>& scratch()
{
    static std::map<std::string, const GdalOpenScope::State*> owners;
    return owners;
}

// The name of a scratch file as GDAL names it again: without the "/vsisparse/" that reads
// through one. Empty when it is not in memory.
std::string scratchName(const char* name)
{
    std::string text = name ? name : "";
    if (text.rfind("/vsisparse/", 0) == 0)
        text.erase(0, std::strlen("/vsisparse/"));
    if (text.rfind(kMemory, 0) != 0 || text.size() == std::strlen(kMemory))
        return {};
    return text;
}

// The names GDAL looks for beside a raster of this name by convention; the datasets first.
void raster(GdalOpenScope::State& s, const std::string& path)
{
    const std::string own = CPLGetFilename(path.c_str());
    const std::string stem = CPLGetBasename(path.c_str());
    const std::string suffix = CPLGetExtension(path.c_str());
    // Its overviews and their mask, its mask, an ERDAS ".aux" (of either name) with overviews.
    s.datasets = {own, own + ".ovr", own + ".ovr.msk", own + ".msk", stem + ".aux", own + ".aux"};
    s.files = s.datasets;
    for (const std::string& d : s.datasets)
        s.files.push_back(d + ".aux.xml");
    // The spill files that hold an ERDAS ".aux"'s overview pixels, named as the ".aux" is.
    for (const std::string& aux : {stem, own})
        for (const char* spill : {".axe", ".ige"})
            s.files.push_back(aux + spill);
    // World files: first and last letter of the suffix and "w", the suffix and "w", or ".wld".
    if (!suffix.empty())
        s.files.push_back(stem + "." + suffix.front() + suffix.back() + "w");
    s.files.push_back(stem + "." + suffix + "w");
    s.files.push_back(stem + ".wld");
    s.files.push_back(stem + ".tab");
    s.files.push_back(stem + ".prj");
}

// Whether a driver may open `name` now: GDAL's own scratch of the read, a name of the scope's
// datasets, the user's file itself only once. GDAL opens the files beside it as often as it needs them (an ERDAS ".aux" for its
// metadata, then for its overviews). An open for update is not counted: reading never asks for
// one (a name read from a file is opened as the file it was read from is, read-only), and GDAL
// reopens so a file it has just written (an ERDAS file it created).
bool admit(const GDALOpenInfo* info)
{
    const char* name = info->pszFilename;
    GdalOpenScope::State* s = current();
    if (s && name && info->eAccess == GA_ReadOnly && !scratchName(name).empty()
        && GdalOpenScope::isScratch(scratchName(name).c_str()))
        return true;
    const int i = s && name ? s->dataset(name) : -1;
    if (i > 0 || (i == 0 && (!s->opened[0] || info->eAccess == GA_Update)))
        return true;
    if (s)
        s->refuse(name ? name : "");
    else
        recordEverywhere(LocalPath::fromBytes(name ? name : ""));
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: not opened: no file of this program's choice names it", name ? name : "");
    return false;
}

void admitted(const GDALOpenInfo* info, GDALDataset* ds)
{
    GdalOpenScope::State* s = current();
    if (!ds || !s || info->eAccess == GA_Update)
        return;
    if (const int i = s->dataset(info->pszFilename); i >= 0)
        s->opened[size_t(i)] = true;
}

using OpenFunction = GDALDataset* (*)(GDALOpenInfo*);
using OpenWithDriverFunction = GDALDataset* (*)(GDALDriver*, GDALOpenInfo*);

// One slot per driver whose open is checked: its own functions, called after the check.
struct Slot {
    GDALDriver* driver = nullptr;
    OpenFunction open = nullptr;
    OpenWithDriverFunction openWithDriver = nullptr;
};

constexpr size_t kSlots = 48; // far more drivers than registerDrivers keeps
std::array<Slot, kSlots> g_slots;

template <size_t I>
GDALDataset* checkedOpen(GDALOpenInfo* info)
{
    if (!admit(info))
        return nullptr;
    GDALDataset* ds = g_slots[I].open(info);
    admitted(info, ds);
    return ds;
}

template <size_t I>
GDALDataset* checkedOpenWithDriver(GDALDriver* driver, GDALOpenInfo* info)
{
    if (!admit(info))
        return nullptr;
    GDALDataset* ds = g_slots[I].openWithDriver(driver, info);
    admitted(info, ds);
    return ds;
}

template <size_t... I>
constexpr std::array<OpenFunction, sizeof...(I)> openers(std::index_sequence<I...>)
{
    return {&checkedOpen<I>...};
}

template <size_t... I>
constexpr std::array<OpenWithDriverFunction, sizeof...(I)> openersWithDriver(std::index_sequence<I...>)
{
    return {&checkedOpenWithDriver<I>...};
}

constexpr auto kOpeners = openers(std::make_index_sequence<kSlots>());
constexpr auto kOpenersWithDriver = openersWithDriver(std::make_index_sequence<kSlots>());

bool checked(const GDALDriver* driver, size_t slot)
{
    return (!driver->pfnOpen || driver->pfnOpen == kOpeners[slot])
           && (!driver->pfnOpenWithDriverArg || driver->pfnOpenWithDriverArg == kOpenersWithDriver[slot]);
}

// The slot whose check stands in front of this driver's open; kSlots when none.
size_t slotOf(const GDALDriver* driver)
{
    for (size_t i = 0; i < kSlots; ++i)
        if (g_slots[i].driver == driver && (driver->pfnOpen || driver->pfnOpenWithDriverArg) && checked(driver, i))
            return i;
    return kSlots;
}

} // namespace

GdalOpenScope::State::~State()
{
    const std::lock_guard lock(scratchMutex());
    std::erase_if(scratch(), [this](const auto& entry) { return entry.second == this; });
}

GdalOpenScope::GdalOpenScope(const QString& path, Kind kind) : m_state(std::make_shared<State>())
{
    const std::string name = LocalPath::toBytes(path).toStdString();
    m_state->kind = kind;
    m_state->folder = CPLGetPath(name.c_str());
    if (kind == Kind::Raster) {
        raster(*m_state, name);
        m_state->realFolder = resolvedFolder(m_state->folder);
    } else {
        m_state->datasets = {CPLGetFilename(name.c_str())};
    }
    m_state->opened.assign(m_state->datasets.size(), false);
    enter(m_state.get());
}

GdalOpenScope::GdalOpenScope(std::shared_ptr<State> set) : m_state(std::move(set))
{
    enter(m_state.get());
}

GdalOpenScope::~GdalOpenScope()
{
    leave();
}

void GdalOpenScope::enter(State* set)
{
    if (!t_frames.empty() && t_frames.back().set == set)
        t_frames.push_back(t_frames.back());
    else
        t_frames.push_back(Frame{set, memoryFiles()});
}

void GdalOpenScope::leave()
{
    if (!t_frames.empty())
        t_frames.pop_back();
}

void GdalOpenScope::letOpenAgain()
{
    if (!m_state->opened.empty())
        m_state->opened[0] = false;
}

QStringList GdalOpenScope::refused() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->refused;
}

void GdalOpenScope::guardDrivers()
{
    GDALDriverManager* manager = GetGDALDriverManager();
    std::vector<GDALDriver*> registered;
    for (int i = 0; i < manager->GetDriverCount(); ++i)
        registered.push_back(manager->GetDriver(i));
    // A slot is free again when its driver is gone (GDALDestroyDriverManager) or was made anew.
    for (size_t i = 0; i < kSlots; ++i) {
        bool live = false;
        for (GDALDriver* d : registered)
            live = live || (d == g_slots[i].driver && checked(d, i));
        if (!live)
            g_slots[i] = Slot{};
    }
    for (GDALDriver* d : registered) {
        if ((!d->pfnOpen && !d->pfnOpenWithDriverArg) || slotOf(d) < kSlots)
            continue;
        size_t free = 0;
        while (free < kSlots && g_slots[free].driver)
            ++free;
        if (free == kSlots) {
            // More drivers than slots: this one opens nothing rather than unchecked.
            d->pfnOpen = nullptr;
            d->pfnOpenWithDriverArg = nullptr;
            continue;
        }
        g_slots[free] = Slot{d, d->pfnOpen, d->pfnOpenWithDriverArg};
        if (d->pfnOpen)
            d->pfnOpen = kOpeners[free];
        if (d->pfnOpenWithDriverArg)
            d->pfnOpenWithDriverArg = kOpenersWithDriver[free];
    }
}

void GdalOpenScope::unguardDrivers()
{
    GDALDriverManager* manager = GetGDALDriverManager();
    for (int i = 0; i < manager->GetDriverCount(); ++i) {
        GDALDriver* d = manager->GetDriver(i);
        if (const size_t slot = slotOf(d); slot < kSlots) {
            d->pfnOpen = g_slots[slot].open;
            d->pfnOpenWithDriverArg = g_slots[slot].openWithDriver;
            g_slots[slot] = Slot{};
        }
    }
}

bool GdalOpenScope::driversGuarded()
{
    GDALDriverManager* manager = GetGDALDriverManager();
    for (int i = 0; i < manager->GetDriverCount(); ++i) {
        const GDALDriver* d = manager->GetDriver(i);
        if ((d->pfnOpen || d->pfnOpenWithDriverArg) && slotOf(d) == kSlots)
            return false;
    }
    return true;
}

bool GdalOpenScope::allowsFile(const char* name)
{
    State* s = current();
    if (!s || s->kind != Kind::Raster)
        return true;
    if (name && allowsFolder(name))
        return true;
    if (name && s->file(name)) {
        // Where a name beside the raster leads is looked at before GDAL looks at it, so that
        // a link out of the folder is as absent; the open judges its descriptor again.
        if (s->dataset(name) == 0)
            return true;
        char* resolved = ::realpath(name, nullptr);
        if (!resolved)
            return true; // nothing there: GDAL finds nothing either
        const std::string folder = CPLGetPath(resolved);
        std::free(resolved);
        if (!s->realFolder.empty() && folder == s->realFolder)
            return true;
    }
    s->refuse(name ? name : "");
    return false;
}

bool GdalOpenScope::allowsOpened(const char* name, int fd)
{
    State* s = current();
    if (!s || s->kind != Kind::Raster || !name || s->dataset(name) == 0)
        return true;
    const std::string folder = folderOfDescriptor(fd);
    if (!folder.empty() && folder == s->realFolder)
        return true;
    s->refuse(name);
    return false;
}

bool GdalOpenScope::isScratch(const char* name)
{
    State* s = current();
    const std::string own = scratchName(name);
    if (!s || own.empty() || own != name || s->wasRefused(name))
        return false;
    // The top of "/vsimem/" that holds it: a file in a folder there before is not new.
    const std::string top = own.substr(std::strlen(kMemory), own.find('/', std::strlen(kMemory)) - std::strlen(kMemory));
    if (top.empty() || top == "." || top == ".." || own.find("/../") != std::string::npos
        || own.find("/./") != std::string::npos || own.find("//", 1) != std::string::npos)
        return false;
    const std::lock_guard lock(scratchMutex());
    if (const auto it = scratch().find(own); it != scratch().end())
        return it->second == s;
    const std::vector<std::string>& before = *t_frames.back().before;
    if (std::binary_search(before.begin(), before.end(), top))
        return false;
    VSIStatBufL stat;
    if (VSIStatL(own.c_str(), &stat) != 0 || !VSI_ISREG(stat.st_mode))
        return false;
    scratch()[own] = s;
    return true;
}

bool GdalOpenScope::allowsFolder(const char* name)
{
    State* s = current();
    if (!s || s->kind != Kind::Raster)
        return true;
    if (!name)
        return false;
    std::string folder = name;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == s->folder || (s->folder.empty() && (folder == "." || folder.empty()));
}

QStringList GdalOpenScope::takeRefusedEverywhere()
{
    const std::lock_guard lock(everywhereMutex());
    return std::exchange(everywhere(), QStringList());
}
