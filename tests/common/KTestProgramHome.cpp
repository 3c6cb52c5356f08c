// Linked into a test program, this runs the whole program in a private home (see KTestHome.h).
#include "common/KTestHome.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const programHome =
    ::testing::AddGlobalTestEnvironment(new KTestHome::Environment);
}
