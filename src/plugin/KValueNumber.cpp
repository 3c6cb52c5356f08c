#include "plugin/KValueNumber.h"

template class KValueNumber<double, double, 0, 0>;
template class KValueNumber<float, double, 0, 0>;
template class KValueNumber<double, double, 0, 1>;
template class KValueNumber<int, int, 1, 0>;
template class KValueNumber<short, int, 1, 0>;
template class KValueNumber<long long, long long, 1, 0>;

KValueScaleSqr::~KValueScaleSqr()
{
    if (ownsInner && inner)
        delete inner;
    inner = nullptr;
}

bool KValueScaleSqr::Step(int amount)
{
    double position = GetNormalized() + amount * 0.001;
    if (position < 0.0)
        position = 0.0;
    if (position > 1.0)
        position = 1.0;
    return SetNormalized(position);
}
