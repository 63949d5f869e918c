#include "Common/PamSidecar.h"

#include "fileio/NumberText.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <gdal.h>

#include <cstdint>
#include <limits>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PamSidecar {

namespace {

using Tree = std::unique_ptr<CPLXMLNode, void (*)(CPLXMLNode*)>;

// A band as GDAL's PAM leaves it after reading every "PAMRasterBand" of its number in order:
// a later one replaces what it states.
struct Band {
    std::optional<double> noData;
    std::optional<GDALColorInterp> interpretation;
    std::optional<std::vector<GDALColorEntry>> colours;
    std::optional<double> minimum;
    std::optional<double> maximum;
};

// The items of the default metadata domain GDAL's reader keeps from one "Metadata" element:
// an "MDI" whose first child is an attribute (the key, by whatever name) with a text, and whose
// second child's value is the item's value. Only the statistics a band is scaled by are kept.
void readStatistics(const CPLXMLNode* metadata, Band& band)
{
    for (const CPLXMLNode* item = metadata->psChild; item; item = item->psNext) {
        if (item->eType != CXT_Element || !EQUAL(item->pszValue, "MDI"))
            continue;
        const CPLXMLNode* key = item->psChild;
        if (!key || !key->psNext || key->eType != CXT_Attribute || !key->psChild || !key->psChild->pszValue
            || !key->psNext->pszValue)
            continue;
        const char* name = key->psChild->pszValue;
        // GDAL reads the statistics with CPLAtofM.
        if (EQUAL(name, "STATISTICS_MINIMUM"))
            band.minimum = CPLAtofM(key->psNext->pszValue);
        else if (EQUAL(name, "STATISTICS_MAXIMUM"))
            band.maximum = CPLAtofM(key->psNext->pszValue);
    }
}

void readBand(const CPLXMLNode* node, Band& band)
{
    for (const CPLXMLNode* child = node->psChild; child; child = child->psNext) {
        if (child->eType != CXT_Element || !EQUAL(child->pszValue, "Metadata"))
            continue;
        const char* format = CPLGetXMLValue(child, "format", "");
        if (*CPLGetXMLValue(child, "domain", "") == '\0' && !EQUAL(format, "xml") && !EQUAL(format, "json"))
            readStatistics(child, band);
    }
    if (const char* value = CPLGetXMLValue(node, "NoDataValue", nullptr)) {
        double noData = CPLAtof(value);
        if (const char* hex = CPLGetXMLValue(node, "NoDataValue.le_hex_equiv", nullptr)) {
            int count = 0;
            GByte* bytes = CPLHexToBinary(hex, &count);
            if (count == 8) {
                std::uint64_t bits = 0;
                for (int i = 7; i >= 0; --i)
                    bits = (bits << 8) | bytes[i];
                std::memcpy(&noData, &bits, sizeof noData);
            }
            CPLFree(bytes);
        }
        band.noData = noData;
    }
    if (const char* name = CPLGetXMLValue(node, "ColorInterp", nullptr))
        band.interpretation = GDALGetColorInterpretationByName(name);
    if (const CPLXMLNode* table = CPLGetXMLNode(node, "ColorTable")) {
        // Each component a whole number from 0 to 255; a table with any other is no table of
        // this band's (GDAL's atoi would make "abc" black and 300 a colour of its own).
        std::vector<GDALColorEntry> colours;
        bool whole = true;
        for (const CPLXMLNode* entry = table->psChild; entry && whole; entry = entry->psNext) {
            if (entry->eType != CXT_Element || !EQUAL(entry->pszValue, "Entry"))
                continue;
            short c[4] = {};
            const char* defaults[4] = {"0", "0", "0", "255"};
            const char* names[4] = {"c1", "c2", "c3", "c4"};
            for (int i = 0; i < 4 && whole; ++i) {
                const auto v = NumberText::wholeNumber(CPLGetXMLValue(entry, names[i], defaults[i]), 0, 255);
                whole = v.has_value();
                c[i] = short(v.value_or(0));
            }
            colours.push_back({c[0], c[1], c[2], c[3]});
        }
        if (whole)
            band.colours = std::move(colours);
    }
}

// A number as text GDAL reads back to the same double.
std::string number(double v)
{
    return CPLSPrintf("%.17g", v);
}

void addValue(CPLXMLNode* parent, const char* name, const std::string& value)
{
    CPLCreateXMLElementAndValue(parent, name, value.c_str());
}

void addAttribute(CPLXMLNode* element, const char* name, const std::string& value)
{
    CPLAddXMLAttributeAndValue(element, name, value.c_str());
}

void writeBand(CPLXMLNode* document, int index, const Band& band)
{
    CPLXMLNode* element = CPLCreateXMLNode(document, CXT_Element, "PAMRasterBand");
    addAttribute(element, "band", std::to_string(index));
    if (band.minimum || band.maximum) {
        CPLXMLNode* metadata = CPLCreateXMLNode(element, CXT_Element, "Metadata");
        for (const auto& [key, value] : {std::pair{"STATISTICS_MINIMUM", band.minimum},
                                         std::pair{"STATISTICS_MAXIMUM", band.maximum}}) {
            if (!value)
                continue;
            // An attribute goes before the text: GDAL's reader takes the key from the first child.
            addAttribute(CPLCreateXMLElementAndValue(metadata, "MDI", number(*value).c_str()), "key", key);
        }
    }
    if (band.noData) {
        // Its bits too: a NaN or an infinity reads back as written.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &*band.noData, sizeof bits);
        GByte bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = GByte(bits >> (8 * i));
        char* hex = CPLBinaryToHex(8, bytes);
        CPLXMLNode* noData = CPLCreateXMLElementAndValue(element, "NoDataValue", number(*band.noData).c_str());
        addAttribute(noData, "le_hex_equiv", hex);
        CPLFree(hex);
    }
    if (band.interpretation)
        addValue(element, "ColorInterp", GDALGetColorInterpretationName(*band.interpretation));
    if (band.colours) {
        CPLXMLNode* table = CPLCreateXMLNode(element, CXT_Element, "ColorTable");
        for (const GDALColorEntry& c : *band.colours) {
            CPLXMLNode* entry = CPLCreateXMLNode(table, CXT_Element, "Entry");
            addAttribute(entry, "c1", std::to_string(c.c1));
            addAttribute(entry, "c2", std::to_string(c.c2));
            addAttribute(entry, "c3", std::to_string(c.c3));
            addAttribute(entry, "c4", std::to_string(c.c4));
        }
    }
}

} // namespace

std::string rebuilt(const std::string& bytes)
{
    // A document GDAL cannot read is no sidecar to GDAL either: nothing said for it.
    const CPLErrorStateBackuper keepState;
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    const Tree read(CPLParseXMLString(bytes.c_str()), CPLDestroyXMLNode);
    if (!read)
        return {};
    // GDAL's PAM reads the first node the reader returns, whatever its name.
    const CPLXMLNode* root = read.get();
    const Tree written(CPLCreateXMLNode(nullptr, CXT_Element, "PAMDataset"), CPLDestroyXMLNode);

    // The transform: six values between commas, each read with CPLAtof.
    if (const char* transform = CPLGetXMLValue(root, "GeoTransform", ""); *transform) {
        char** parts = CSLTokenizeStringComplex(transform, ",", FALSE, FALSE);
        if (CSLCount(parts) == 6) {
            std::string values;
            for (int i = 0; i < 6; ++i)
                values += (i ? "," : "") + number(CPLAtof(parts[i]));
            addValue(written.get(), "GeoTransform", values);
        }
        CSLDestroy(parts);
    }

    // The control points, without their system: GDAL places a raster by them rather than by
    // its own transform (and the program then not at all), as it would by the file's.
    if (const CPLXMLNode* list = CPLGetXMLNode(root, "GCPList")) {
        CPLXMLNode* points = CPLCreateXMLNode(written.get(), CXT_Element, "GCPList");
        int id = 0;
        for (const CPLXMLNode* point = list->psChild; point; point = point->psNext) {
            if (point->eType != CXT_Element || !EQUAL(point->pszValue, "GCP"))
                continue;
            CPLXMLNode* element = CPLCreateXMLNode(points, CXT_Element, "GCP");
            addAttribute(element, "Id", std::to_string(++id));
            const char* z = CPLGetXMLValue(point, "Z", nullptr);
            for (const auto& [name, value] : {std::pair{"Pixel", CPLGetXMLValue(point, "Pixel", "0.0")},
                                              std::pair{"Line", CPLGetXMLValue(point, "Line", "0.0")},
                                              std::pair{"X", CPLGetXMLValue(point, "X", "0.0")},
                                              std::pair{"Y", CPLGetXMLValue(point, "Y", "0.0")},
                                              std::pair{"Z", z ? z : CPLGetXMLValue(point, "GCPZ", "0.0")}})
                addAttribute(element, name, number(CPLAtof(value)));
        }
    }

    // The bands by number; GDAL skips numbers past the raster's bands.
    std::map<int, Band> bands;
    for (const CPLXMLNode* child = root->psChild; child; child = child->psNext) {
        if (child->eType != CXT_Element || !EQUAL(child->pszValue, "PAMRasterBand"))
            continue;
        // A band that is no number from 1 up is no band GDAL reads.
        if (const auto band = NumberText::wholeNumber(CPLGetXMLValue(child, "band", "0"), 1,
                                                      std::numeric_limits<int>::max()))
            readBand(child, bands[int(*band)]);
    }
    for (const auto& [index, band] : bands)
        writeBand(written.get(), index, band);

    char* text = CPLSerializeXMLTree(written.get());
    std::string document = text ? text : "";
    CPLFree(text);
    return document;
}

} // namespace PamSidecar
