// Writes the two coordinate-system tables that the viewer and the converter read from their
// application directory, from the EPSG registry inside PROJ's own database:
//   epsg                    pairs of lines "# <name>" and "<code> <PROJ.4 definition> <>"
//   epsg_axis_orientations  "<axis order>: <code> <code> ..." (e.g. "ne" for northing first)
// Usage: EpsgTables <output directory>
//
// Every non-deprecated EPSG geographic 2D and projected system is listed. Definitions are
// taken from the system bound to WGS 84, so that datum shifts (+towgs84) survive the trip
// through a PROJ.4 string, as in the classic epsg file. A system that PROJ cannot express as
// a PROJ.4 string is listed with the definition "EPSG:<code>", which PROJ also accepts.
//
// Output is deterministic: codes in ascending numeric order, whatever the thread count.
#include "fileio/InterruptCleanup.h"
#include "fileio/NumberText.h"
#include "fileio/SafeFileWriter.h"

#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SystemEntry {
    int code = 0;
    std::string name;
    std::string definition;
    std::string axisOrder;  // first letters of the first two axis directions, e.g. "ne"
};

// Owns one PROJ context: contexts are not shared between threads.
class ProjContext {
public:
    ProjContext() : m_ctx(proj_context_create())
    {
        if (!m_ctx)
            throw std::runtime_error("EpsgTables - unable to create a PROJ context");
        proj_log_level(m_ctx, PJ_LOG_NONE);  // unsupported methods are expected and handled
    }
    ~ProjContext() { proj_context_destroy(m_ctx); }
    ProjContext(const ProjContext&) = delete;
    ProjContext& operator=(const ProjContext&) = delete;
    PJ_CONTEXT* get() const { return m_ctx; }

private:
    PJ_CONTEXT* m_ctx;
};

std::vector<int> listCodes(PJ_CONTEXT* ctx, PJ_TYPE type)
{
    std::vector<int> codes;
    PROJ_STRING_LIST list = proj_get_codes_from_database(ctx, "EPSG", type, 0);
    if (!list)
        return codes;
    for (int i = 0; list[i]; ++i) {
        char* end = nullptr;
        const long code = std::strtol(list[i], &end, 10);
        if (end && *end == '\0' && code > 0)
            codes.push_back(static_cast<int>(code));
    }
    proj_string_list_destroy(list);
    return codes;
}

char axisLetter(const char* direction)
{
    if (!direction || !*direction)
        return '?';
    const char c = direction[0];
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string axisOrderOf(PJ_CONTEXT* ctx, PJ* crs)
{
    std::string order;
    PJ* cs = proj_crs_get_coordinate_system(ctx, crs);
    if (!cs)
        return order;
    for (int axis = 0; axis < 2 && axis < proj_cs_get_axis_count(ctx, cs); ++axis) {
        const char* direction = nullptr;
        if (proj_cs_get_axis_info(ctx, cs, axis, nullptr, nullptr, &direction, nullptr, nullptr,
                                  nullptr, nullptr))
            order += axisLetter(direction);
    }
    proj_destroy(cs);
    return order;
}

const std::string kTypeTag = " +type=crs";

std::string plainProjString(PJ_CONTEXT* ctx, PJ* object)
{
    const char* text = object ? proj_as_proj_string(ctx, object, PJ_PROJ_4, nullptr) : nullptr;
    std::string definition = text ? text : "";
    if (const auto at = definition.find(kTypeTag); at != std::string::npos)
        definition.erase(at, kTypeTag.size());
    return definition;
}

std::string tokenOf(const std::string& definition, const std::string& key)
{
    const auto at = definition.find(key);
    if (at == std::string::npos)
        return {};
    return definition.substr(at, definition.find(' ', at) - at);
}

// The "+towgs84=..." shift of a geodetic system, as PROJ gives it when the system is bound
// to WGS 84; empty when PROJ finds no single shift (or none is needed).
std::string towgs84Of(PJ_CONTEXT* ctx, PJ* geodetic)
{
    PJ* bound = proj_crs_create_bound_crs_to_WGS84(ctx, geodetic, nullptr);
    const std::string token = tokenOf(plainProjString(ctx, bound), "+towgs84=");
    proj_destroy(bound);
    return token;
}

// A projected system inherits the datum shift of its base system. Binding every projected
// system on its own costs seconds; the base systems are few, so their shifts are computed once.
std::string withDatumShift(std::string definition, const std::string& towgs84)
{
    if (towgs84.empty() || definition.find("+towgs84=") != std::string::npos
        || definition.find("+datum=") != std::string::npos
        || definition.find("+nadgrids=") != std::string::npos)
        return definition;
    for (const char* before : {" +units=", " +no_defs"}) {
        if (const auto at = definition.find(before); at != std::string::npos)
            return definition.insert(at, " " + towgs84);
    }
    return definition + " " + towgs84;
}

bool isUsableDefinition(PJ_CONTEXT* ctx, const std::string& definition)
{
    // The reader splits definition lines at '<' and '>'.
    if (definition.empty() || definition.find_first_of("<>\r\n") != std::string::npos)
        return false;
    PJ* check = proj_create(ctx, (definition + kTypeTag).c_str());
    proj_destroy(check);
    return check != nullptr;
}

// Runs work(ctx, i) for i in [0, count) on a few threads, each with its own PROJ context.
template <typename Work>
void parallelFor(size_t count, Work work)
{
    const unsigned threads =
        std::clamp(std::thread::hardware_concurrency(), 1u, 4u);  // a build step: stay modest
    std::vector<std::thread> workers;
    std::vector<std::string> errors(threads);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            try {
                ProjContext ctx;
                for (size_t i = t; i < count; i += threads)
                    work(ctx.get(), i);
            } catch (const std::exception& e) {
                errors[t] = e.what();
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    for (const auto& error : errors)
        if (!error.empty())
            throw std::runtime_error(error);
}

struct Described {
    SystemEntry entry;
    std::string baseCode;  // EPSG code of the geodetic system the definition's datum comes from
};

Described describe(PJ_CONTEXT* ctx, int code)
{
    Described d;
    d.entry.code = code;
    const std::string codeText = std::to_string(code);
    PJ* crs = proj_create_from_database(ctx, "EPSG", codeText.c_str(), PJ_CATEGORY_CRS, 0,
                                        nullptr);
    if (!crs)
        return d;  // no name: left out of the tables
    const char* name = proj_get_name(crs);
    d.entry.name = name ? name : "";
    std::replace_if(d.entry.name.begin(), d.entry.name.end(),
                    [](char c) { return c == '\r' || c == '\n'; }, ' ');
    d.entry.definition = plainProjString(ctx, crs);
    d.entry.axisOrder = axisOrderOf(ctx, crs);
    if (PJ* geodetic = proj_crs_get_geodetic_crs(ctx, crs)) {
        const char* authority = proj_get_id_auth_name(geodetic, 0);
        const char* baseCode = proj_get_id_code(geodetic, 0);
        if (authority && baseCode && std::string(authority) == "EPSG")
            d.baseCode = baseCode;
        proj_destroy(geodetic);
    }
    proj_destroy(crs);
    return d;
}

std::vector<SystemEntry> describeAll(const std::vector<int>& codes)
{
    std::vector<Described> described(codes.size());
    parallelFor(codes.size(),
                [&](PJ_CONTEXT* ctx, size_t i) { described[i] = describe(ctx, codes[i]); });

    std::map<std::string, std::string> shiftOfBase;
    for (const auto& d : described)
        if (!d.baseCode.empty())
            shiftOfBase[d.baseCode];
    std::vector<std::pair<const std::string, std::string>*> bases;
    for (auto& base : shiftOfBase)
        bases.push_back(&base);
    parallelFor(bases.size(), [&](PJ_CONTEXT* ctx, size_t i) {
        PJ* geodetic = proj_create_from_database(ctx, "EPSG", bases[i]->first.c_str(),
                                                 PJ_CATEGORY_CRS, 0, nullptr);
        if (geodetic)
            bases[i]->second = towgs84Of(ctx, geodetic);
        proj_destroy(geodetic);
    });

    std::vector<SystemEntry> entries(codes.size());
    // Read from several threads: only at(), never operator[] (which may insert).
    parallelFor(codes.size(), [&](PJ_CONTEXT* ctx, size_t i) {
        SystemEntry e = std::move(described[i].entry);
        if (!e.definition.empty() && !described[i].baseCode.empty())
            e.definition = withDatumShift(e.definition, shiftOfBase.at(described[i].baseCode));
        if (!isUsableDefinition(ctx, e.definition))
            e.definition = "EPSG:" + std::to_string(e.code);
        entries[i] = std::move(e);
    });
    return entries;
}

// Through the one writer, so a reader never sees half a table.
void writeFile(const std::filesystem::path& path, const std::string& content)
{
    SafeFileWriter::writeFile(path.string(), content);
}

std::string epsgFileText(const std::vector<SystemEntry>& entries)
{
    std::string text;
    for (const auto& e : entries) {
        if (e.name.empty())
            continue;
        text += "# " + e.name + "\n";
        text += "<" + std::to_string(e.code) + "> " + e.definition + " <>\n";
    }
    return text;
}

std::string axisFileText(const std::vector<SystemEntry>& entries)
{
    constexpr size_t kCodesPerLine = 400;  // keeps every line far below the reader's limit
    std::map<std::string, std::vector<int>> byOrder;
    for (const auto& e : entries)
        if (!e.name.empty() && e.axisOrder.size() == 2)
            byOrder[e.axisOrder].push_back(e.code);
    std::string text;
    for (const auto& [order, codes] : byOrder) {
        for (size_t first = 0; first < codes.size(); first += kCodesPerLine) {
            text += order + ":";
            for (size_t i = first; i < std::min(codes.size(), first + kCodesPerLine); ++i)
                text += " " + std::to_string(codes[i]);
            text += "\n";
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread: temporaries go on Ctrl+C, and a file-size limit fails a write
    // (named in its error) instead of ending the program.
    InterruptCleanup::install();
    NumberText::holdCLocale(); // as in every program, though nothing here sets the desktop's (NumberText.h)
    if (argc != 2) {
        std::cerr << "usage: EpsgTables <output directory>\n";
        return 1;
    }
    try {
        const std::filesystem::path outDir = argv[1];
        std::filesystem::create_directories(outDir);

        std::vector<int> codes;
        {
            ProjContext ctx;
            for (PJ_TYPE type : {PJ_TYPE_GEOGRAPHIC_2D_CRS, PJ_TYPE_PROJECTED_CRS}) {
                const auto some = listCodes(ctx.get(), type);
                codes.insert(codes.end(), some.begin(), some.end());
            }
        }
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        if (codes.empty())
            throw std::runtime_error("EpsgTables - PROJ's database lists no EPSG systems "
                                     "(is proj-data installed?)");

        const auto entries = describeAll(codes);
        writeFile(outDir / "epsg", epsgFileText(entries));
        writeFile(outDir / "epsg_axis_orientations", axisFileText(entries));
        std::cout << "EpsgTables: " << entries.size() << " systems written to " << outDir.string()
                  << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
}
