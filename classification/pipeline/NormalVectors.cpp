// Normal vectors and the order / chaos / line labels of the points on the device.

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/Launch.h"
#include "pipeline/MessageSink.h"

#include <iostream>

using namespace quillant::pipeline;

void Classification_GPU_Data::calculate_normals()
{
    // The normal computation starts from the device's full block size (thread_fraction is not
    // applied here).
    const int T = m_backend->maxThreadsPerBlock();
    const std::int64_t B = m_points_count / T + 1;
    const double free = static_cast<double>(m_backend->freeMemory());
    if (static_cast<double>(m_points_count) * 24.0 >= free) {
        print_message("ERROR! Not enough memory, normal vector computation terminated", 0);
        return;
    }
    check_cuda_error();

    // Written whatever the message level.
    quillant::emitMessage(4, quillant::joinedLine("Heap:", m_backend->heapLimit(), "Stack:", m_backend->stackLimit()));
    print_message("Normal Computation started", 2);
    quillant::emitMessage(4, quillant::joinedLine(B, T, m_points_count, inner, nn_search_range, minimal_number));

    const KernelView v = class_pass();
    const K_NVPCASVD_calculateNormals perPoint{v, inner, nn_search_range, minimal_number, target_class, second_class,
                                               third_class};
    // The cores work cell by cell (each cell's neighbourhood gathered once), a GPU point by point.
    if (m_backend->isGpu())
        launch("K_NVPCASVD_calculateNormals", perPoint, m_points_count, T);
    else
        launch("K_NVPCASVD_calculateNormals", K_normalsOfCells{perPoint}, m_groups_count, T);
    finish_class_pass();
    print_message("Normal Computation complete!", 2);
}
