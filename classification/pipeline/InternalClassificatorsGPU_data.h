#pragma once

// The device code of the classification pipeline: every kernel is a functor with a
// __host__ __device__ call operator taking its item index (a sorted position, a point index
// or a cell), compiled once for the OpenMP back end and once, when nvcc is found, for CUDA.

#include "pipeline/detail/BuildingKernels.h"
#include "pipeline/detail/DecompositionKernels.h"
#include "pipeline/detail/GroundKernels.h"
#include "pipeline/detail/NormalKernels.h"
#include "pipeline/detail/VegetationKernels.h"

// Every kernel a back end must be able to launch.
#define QUILLANT_PIPELINE_KERNELS(X) \
    X(k_getGroupIndex)               \
    X(k_gatherGroupsParameters)      \
    X(k_getGroupsNumber)             \
    X(k_initializeColumns)           \
    X(k_gatherColumns)               \
    X(k_findNeighbours)              \
    X(k_permutationMap)              \
    X(k_permuteDoubles)              \
    X(k_permuteFloats)               \
    X(k_permuteInts)                 \
    X(k_unpackPoints)                \
    X(k_packPoints)                  \
    X(k_markChangedCells)            \
    X(k_markActiveCells)             \
    X(K_NVPCASVD_calculateNormals)   \
    X(K_normalsOfCells)              \
    X(k_findLowPoints)               \
    X(k_cellHeightRange)             \
    X(k_calculateHeightIndex)        \
    X(k_findGroundSeeds)             \
    X(k_resetClasses)                \
    X(k_remapClass)                  \
    X(k_lowestRelevant)              \
    X(k_fillGroundIndex)             \
    X(k_growGround)                  \
    X(k_growGroundCells)             \
    X(k_settleGrowth)                \
    X(k_clearGroundModel)            \
    X(k_gatherGroundInfo)            \
    X(k_groundInfoSpread)            \
    X(k_filterLowPoints)             \
    X(k_initialBuildingFilter)       \
    X(k_updateBuilding)              \
    X(k_completeBuilding)            \
    X(k_closeBuilding)               \
    X(k_filterPlants)                \
    X(k_iteratePlants)               \
    X(k_IteratePlantsSecond)         \
    X(k_completePlants)              \
    X(k_completePlantsPhase2)
