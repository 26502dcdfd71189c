// The members of the zeroed arrays, compiled optimised in every build (see zeroed_array.h).
#include "platform/memory/zeroed_array.h"

template class std::vector<float, qrx::ZeroedAllocator<float>>;
template class std::vector<int32_t, qrx::ZeroedAllocator<int32_t>>;
