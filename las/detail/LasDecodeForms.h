#pragma once
// The two forms of decodeLasRecords, apart, so that the tests check both on any machine:
// decodeLasRecords takes the vector form where the processor has it, the portable one
// elsewhere. Both give the same points, bit for bit.
#include "las/LasPoint.h"
#include "las/LasRecordCodec.h"

#include <cstddef>
#include <cstdint>

// The portable loop.
void decodeLasRecordsPortable(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength,
                              const LasScaling& scaling, LasPoint* out);
// The AVX-512 VBMI loop; false, and nothing decoded, where this processor or build has none.
bool decodeLasRecordsVector(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength,
                            const LasScaling& scaling, LasPoint* out);
