// Point_Data's LAS files: load_las reads a file into the kept records and the pipeline's
// point records; save_las writes the kept records back with the computed classes. The kept
// points are the file's raw records, so that writing changes nothing in a point but its
// class (extra bytes, wave packets and flags stay byte for byte), and the written file
// carries the read file's header and records.

#include "classification/Point_Data.h"
#include "pipeline/MessageSink.h"

#include "fileio/InputFile.h"
#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasWriter.h"
#include "pipeline/Classification_GPU_Data.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t kProgressStep = 1000000;   // points between progress lines

// The LAS layer names the file in its messages; make sure of it for anything else.
[[noreturn]] void rethrowNamingFile(const std::string& where, const std::string& path)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        if (std::string(e.what()).find(path) != std::string::npos)
            throw;
        throw std::runtime_error(where + " - " + path + ": " + e.what());
    }
}

} // namespace

struct Point_Data::Las_Data {
    // The last file read: its header and records serve as the template of the file written.
    // Kept after clearing (like the header), released by the next load.
    std::unique_ptr<LasReader> source;
    int format = 0;
    std::uint16_t recordLength = 0;
    std::vector<std::uint8_t> records;   // raw records of the kept points, in file order
    std::size_t count = 0;
    // The file of the last load when it failed: a save then refuses rather than write an
    // empty file (or the earlier file's header) in place of the user's data.
    std::string failedLoad;
};

Point_Data::Point_Data()
    : m_las(std::make_unique<Las_Data>()), m_context(std::make_unique<Classification_GPU_Data>())
{
}

Point_Data::~Point_Data() = default;

void Point_Data::drop_las_points()
{
    m_las->records.clear();
    m_las->records.shrink_to_fit();
    m_las->count = 0;
}

std::size_t Point_Data::kept_las_points() const
{
    return m_las->count;
}

void Point_Data::forget_failed_load()
{
    m_las->failedLoad.clear();
}

void Point_Data::load_las(const std::string& path)
{
    print_message("Reading file:", path, 1);
    drop_las_points();
    // A failed load forgets the earlier file: its header must not become the template of a
    // save that follows.
    m_las->source.reset();
    m_las->failedLoad = path;
    {
        // Opened the one way: a pipe named as the file is refused, never waited on.
        const InputFile probe = InputFile::open(path);
        if (!probe.isOpen()) {
            // Nothing is loaded: the following run says that there is no data.
            print_message("ERROR! Cannot open file:", path, 0);
            return;
        }
    }

    std::vector<CF_Point> records;
    try {
        auto reader = std::make_unique<LasReader>(path);
        m_las->source.reset();
        m_las->format = reader->header().pointFormat();
        m_las->recordLength = reader->recordLength();
        print_label("Header Loaded", 1);
        // Loaded as the header counts: records past its count are said at every level.
        if (const std::string uncounted = reader->uncountedRecordsText(); !uncounted.empty())
            print_message("WARNING!", uncounted, 0);

        const LasHeader& h = reader->header();
        const double hx = (h.maxX - h.minX) * 0.5;
        const double hy = (h.maxY - h.minY) * 0.5;
        const double hz = (h.maxZ - h.minZ) * 0.5;

        const std::uint64_t expected = reader->pointCount();
        m_las->records.reserve(static_cast<std::size_t>(expected) * m_las->recordLength);
        records.reserve(static_cast<std::size_t>(expected));
        LasPointBlock block;
        std::uint64_t read = 0;
        while (reader->readBlock(block) > 0) {
            m_las->records.insert(m_las->records.end(), block.raw.begin(), block.raw.end());
            for (const LasPoint& p : block.points) {
                CF_Point r;
                r.x = (p.x - h.minX) - hx;
                r.y = (p.y - h.minY) - hy;
                r.z = (p.z - h.minZ) - hz;
                require_finite(r.x, r.y, r.z, static_cast<std::size_t>(read));   // a damaged scale or offset
                r.class_idx = p.classification;
                r.is_last = p.returnNumber == p.numberOfReturns ? 1 : 0;
                records.push_back(r);
                if (++read % kProgressStep == 0)
                    print_count("Loading point ... ", static_cast<std::int64_t>(read), 2);
            }
        }
        m_las->count = static_cast<std::size_t>(read);
        print_label("Points Loaded!", 1);
        print_count("Converting LAS points into internal format ",
                    static_cast<std::int64_t>(read), 3);
        print_value("Offset X: ", hx);
        print_value("Offset Y: ", hy);
        print_value("Offset Z: ", hz);
        m_las->source = std::move(reader);
        m_las->failedLoad.clear();
    } catch (...) {
        drop_las_points();
        rethrowNamingFile("Point_Data::load_las", path);
    }

    print_label("Syncing LAS data", 3);
    static const CF_Point kNoPoint{};
    m_context->load_points(records.empty() ? &kNoPoint : records.data(),
                           static_cast<int>(records.size()));
}

void Point_Data::save_las(const std::string& path)
{
    if (!m_las->failedLoad.empty())
        throw std::runtime_error("Point_Data::save_las - " + path + ": not written: the last file read ("
                                 + m_las->failedLoad + ") could not be loaded, so there are no points to save");
    quillant::emitMessage(4, quillant::joinedLine("Messages:", kMessageLevel));
    const auto computed = m_context->get_points();
    const std::size_t n = computed.size();
    const std::size_t kept = m_las->count;
    quillant::emitMessage(4, quillant::joinedLine("Points:", n, kept));

    // Class write-back; a class the format cannot hold stops it, so the remaining points
    // keep the classes of the file.
    try {
        for (std::size_t i = 0; i < n && i < kept; ++i)
            setLasRecordClass(m_las->records.data() + i * m_las->recordLength, m_las->format,
                              ClassCode(computed[i].class_idx & 0xFFFF));
    } catch (const std::out_of_range& e) {
        quillant::emitMessage(0, e.what());
    }

    print_label("Writing points", 1);
    try {
        std::unique_ptr<LasWriter> writer;
        if (m_las->source) {
            writer = LasWriter::copyOf(path, *m_las->source);
        } else {
            writer = std::make_unique<LasWriter>(path, LasWriter::newHeader(2, 0, LasScaling{}));
        }
        writer->header().creationYear = 2015;
        if (kept != n)
            print_label("WARNING! Number of points differs. Possible lose of data", 0);
        for (std::size_t j = 0; j < kept; j += kProgressStep) {
            const std::size_t end = std::min(kept, j + static_cast<std::size_t>(kProgressStep));
            writer->writeRawRecords(m_las->records.data() + j * m_las->recordLength, end - j);
            quillant::emitMessage(4, "Wrtiting points ..." + std::to_string(j));
        }
        quillant::emitMessage(4, "Writing done!");
        writer->close();
    } catch (...) {
        rethrowNamingFile("Point_Data::save_las", path);
    }
}
