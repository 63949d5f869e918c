#include "Common/GdalOpenScope.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include <QByteArray>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
    everywhere() << name;
}

} // namespace

struct GdalOpenScope::State {
    Kind kind;
    std::string folder;
    // The file names a driver may open as a dataset, the user's own first (once).
    std::vector<std::string> datasets;
    std::vector<bool> opened;
    // The file names GDAL's file system may open or look at (a raster's; the datasets among them).
    std::vector<std::string> files;
    QStringList refused;

    void refuse(const char* name)
    {
        const QString text = QString::fromUtf8(name);
        if (refused.contains(text))
            return;
        refused << text;
        recordEverywhere(text);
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

thread_local GdalOpenScope::State* t_scope = nullptr;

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
    // World files: first and last letter of the suffix and "w", the suffix and "w", or ".wld".
    if (!suffix.empty())
        s.files.push_back(stem + "." + suffix.front() + suffix.back() + "w");
    s.files.push_back(stem + "." + suffix + "w");
    s.files.push_back(stem + ".wld");
    s.files.push_back(stem + ".tab");
    s.files.push_back(stem + ".prj");
}

// Whether a driver may open `name` now: a name of the scope's datasets, the user's file itself
// only once. GDAL opens the files beside it as often as it needs them (an ERDAS ".aux" for its
// metadata, then for its overviews). An open for update is not counted: reading never asks for
// one (a name read from a file is opened as the file it was read from is, read-only), and GDAL
// reopens so a file it has just written (an ERDAS file it created).
bool admit(const GDALOpenInfo* info)
{
    const char* name = info->pszFilename;
    GdalOpenScope::State* s = t_scope;
    const int i = s && name ? s->dataset(name) : -1;
    if (i > 0 || (i == 0 && (!s->opened[0] || info->eAccess == GA_Update)))
        return true;
    if (s)
        s->refuse(name ? name : "");
    else
        recordEverywhere(QString::fromUtf8(name ? name : ""));
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: not opened: no file of this program's choice names it", name ? name : "");
    return false;
}

void admitted(const GDALOpenInfo* info, GDALDataset* ds)
{
    if (!ds || !t_scope || info->eAccess == GA_Update)
        return;
    if (const int i = t_scope->dataset(info->pszFilename); i >= 0)
        t_scope->opened[size_t(i)] = true;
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

GdalOpenScope::GdalOpenScope(const QString& path, Kind kind) : m_state(std::make_unique<State>()), m_outer(t_scope)
{
    const std::string name = path.toUtf8().toStdString();
    m_state->kind = kind;
    m_state->folder = CPLGetPath(name.c_str());
    if (kind == Kind::Raster) {
        raster(*m_state, name);
    } else {
        m_state->datasets = {CPLGetFilename(name.c_str())};
    }
    m_state->opened.assign(m_state->datasets.size(), false);
    t_scope = m_state.get();
}

GdalOpenScope::~GdalOpenScope()
{
    t_scope = m_outer;
}

QStringList GdalOpenScope::refused() const
{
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
    State* s = t_scope;
    if (!s || s->kind != Kind::Raster)
        return true;
    if (name && (s->file(name) || allowsFolder(name)))
        return true;
    s->refuse(name ? name : "");
    return false;
}

bool GdalOpenScope::allowsFolder(const char* name)
{
    State* s = t_scope;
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
