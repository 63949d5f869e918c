#pragma once

// The launch procedure shared by every operation: T threads per block, N / T + 1 blocks, and
// on a launch that asks for too many resources half the threads, down to one.

#include "pipeline/Classification_GPU_Data.h"
#include "pipeline/detail/DeviceArrays.h"

#include <stdexcept>
#include <string>

template <class Kernel>
void Classification_GPU_Data::launch(const char* name, const Kernel& kernel, std::int64_t items, int startThreads,
                                     bool decompositionLabels)
{
    if (m_stop_check && m_stop_check())
        throw quillant::RunStopped();
    print_message("START KERNEL EXECUTION", 3);
    if (!decompositionLabels)   // the decomposition's kernels leave the points as they are
        m_host_current = false;
    int threads = startThreads < 1 ? 1 : startThreads;
    for (;;) {
        const std::int64_t blocks = items / threads + 1;
        print_message(decompositionLabels ? "Generating connectors: " : "BLOCKS: ", blocks, 3);
        print_message(decompositionLabels ? "Generating connectors: " : "THREADS: ", threads, 3);
        m_backend->launch(kernel, items, threads);
        if (check_cuda_error() != 7)
            break;
        if (threads == 1) {
            print_message("ERROR! Kernel launch still asks for too many resources at one thread per block:",
                          std::string(name), 0);
            throw std::runtime_error(std::string("Classification_GPU_Data::launch - kernel ") + name
                                     + " asks for too many resources even at one thread per block on "
                                     + m_backend->name());
        }
        threads = static_cast<int>(threads * 0.5f);
        if (threads < 1)
            threads = 1;
    }
    print_message("FINISHED KERNEL EXECUTION", 3);
}


// The kernels of these passes go point by point and carry every point's class over first.
template <class MakeKernel>
void Classification_GPU_Data::run_class_pass(const char* name, MakeKernel&& make)
{
    const quillant::pipeline::KernelView v = class_pass(true);
    launch(name, make(v), m_points_count, block_size());
    finish_class_pass();
}
