/*
 * Emits the member code for the sizes the header declares extern; dropping one here but not there
 * can leave unresolved symbols at link time.
 */
#include "core/KKeywordIndex.h"

// One compiled instance per table size used by the system's enumerations.
template class KKeywordIndex<2>;
template class KKeywordIndex<3>;
template class KKeywordIndex<4>;
template class KKeywordIndex<5>;
template class KKeywordIndex<6>;
template class KKeywordIndex<7>;
template class KKeywordIndex<8>;
template class KKeywordIndex<9>;
// Unlisted sizes, such as 10, are instantiated implicitly where used.
template class KKeywordIndex<11>;
template class KKeywordIndex<12>;
template class KKeywordIndex<14>;
template class KKeywordIndex<16>;
template class KKeywordIndex<17>;
template class KKeywordIndex<22>;
template class KKeywordIndex<27>;
template class KKeywordIndex<53>;
template class KKeywordIndex<142>;
template class KKeywordIndex<241>;
