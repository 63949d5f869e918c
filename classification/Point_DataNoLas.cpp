// Point_Data's LAS part for a build without the project's LAS layer: the library still
// classifies the caller's arrays, and says plainly that it cannot read or write files.

#include "classification/Point_Data.h"

#include "pipeline/Classification_GPU_Data.h"

struct Point_Data::Las_Data {
};

Point_Data::Point_Data()
    : m_las(std::make_unique<Las_Data>()), m_context(std::make_unique<Classification_GPU_Data>())
{
}

Point_Data::~Point_Data() = default;

void Point_Data::drop_las_points()
{
}

std::size_t Point_Data::kept_las_points() const
{
    return 0;
}

void Point_Data::load_las(const std::string& path)
{
    print_message("Reading file:", path, 1);
    print_message("ERROR! This build of the library reads no LAS files:", path, 0);
}

void Point_Data::save_las(const std::string& path)
{
    print_message("ERROR! This build of the library writes no LAS files:", path, 0);
}
