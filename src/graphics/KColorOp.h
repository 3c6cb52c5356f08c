#pragma once
// The colour operations of every drawing call: how a drawn colour or source pixel combines with
// the pixel already in the target bitmap, their names in style definitions, and the switch that
// turns a run-time operation into the kernel instantiated for it.
#include <cstdint>

#include "core/KString.h"

enum class KColorOp : int32_t
{
    None = 0,
    Alphablend = 1,
    Modulate = 2,
    Copy = 3,
    Overlay = 4,
    Color = 5,
    Invert = 6,
    Add = 7,
    Subtract = 8,
    Lighten = 9,
    Darken = 10,
    Difference = 11,
    IncContrast = 12,
    DecContrast = 13,
    LightenByContrast = 14,
    DarkenByContrast = 15,
    AddAndOverflow = 16,
};

constexpr int32_t KColorOpCount = 17;

// The name of a value 0..16 ("None" ... "AddAndOverflow"); "" for any other value.
const char* KColorOpName(KColorOp op);
// The value of a name, ignoring letter case; an empty name gives Alphablend. Any other text
// raises "Invalid KColorOp identifier to parse ({0})." (code 0) with the name.
KColorOp KParseColorOp(const KString& name);

// True for the operations that draw (1..16); None and values outside draw nothing.
constexpr bool KColorOpDraws(KColorOp op) { return int32_t(op) >= 1 && int32_t(op) <= 16; }

// Calls f.template operator()<Op>() with the operation as a constant, so a caller picks the kernel
// once per call; nothing for None or a value outside 1..16.
template <class F>
void KWithColorOp(KColorOp op, F&& f)
{
    switch (op)
    {
    case KColorOp::Alphablend: f.template operator()<KColorOp::Alphablend>(); break;
    case KColorOp::Modulate: f.template operator()<KColorOp::Modulate>(); break;
    case KColorOp::Copy: f.template operator()<KColorOp::Copy>(); break;
    case KColorOp::Overlay: f.template operator()<KColorOp::Overlay>(); break;
    case KColorOp::Color: f.template operator()<KColorOp::Color>(); break;
    case KColorOp::Invert: f.template operator()<KColorOp::Invert>(); break;
    case KColorOp::Add: f.template operator()<KColorOp::Add>(); break;
    case KColorOp::Subtract: f.template operator()<KColorOp::Subtract>(); break;
    case KColorOp::Lighten: f.template operator()<KColorOp::Lighten>(); break;
    case KColorOp::Darken: f.template operator()<KColorOp::Darken>(); break;
    case KColorOp::Difference: f.template operator()<KColorOp::Difference>(); break;
    case KColorOp::IncContrast: f.template operator()<KColorOp::IncContrast>(); break;
    case KColorOp::DecContrast: f.template operator()<KColorOp::DecContrast>(); break;
    case KColorOp::LightenByContrast: f.template operator()<KColorOp::LightenByContrast>(); break;
    case KColorOp::DarkenByContrast: f.template operator()<KColorOp::DarkenByContrast>(); break;
    case KColorOp::AddAndOverflow: f.template operator()<KColorOp::AddAndOverflow>(); break;
    default: break;
    }
}

// Instantiates macro(Op) for the sixteen drawing operations (explicit instantiations of kernels).
#define K_FOR_EACH_DRAWING_COLOR_OP(macro)                                                                             \
    macro(KColorOp::Alphablend) macro(KColorOp::Modulate) macro(KColorOp::Copy) macro(KColorOp::Overlay)               \
        macro(KColorOp::Color) macro(KColorOp::Invert) macro(KColorOp::Add) macro(KColorOp::Subtract)                  \
            macro(KColorOp::Lighten) macro(KColorOp::Darken) macro(KColorOp::Difference) macro(KColorOp::IncContrast)  \
                macro(KColorOp::DecContrast) macro(KColorOp::LightenByContrast) macro(KColorOp::DarkenByContrast)      \
                    macro(KColorOp::AddAndOverflow)
