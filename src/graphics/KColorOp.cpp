#include "graphics/KColorOp.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"

namespace
{
const char* const kNames[KColorOpCount] = {
    "None",
    "Alphablend",
    "Modulate",
    "Copy",
    "Overlay",
    "Color",
    "Invert",
    "Add",
    "Subtract",
    "Lighten",
    "Darken",
    "Difference",
    "IncContrast",
    "DecContrast",
    "LightenByContrast",
    "DarkenByContrast",
    "AddAndOverflow",
};
}  // namespace

const char* KColorOpName(KColorOp op)
{
    const int32_t v = int32_t(op);
    return v >= 0 && v < KColorOpCount ? kNames[v] : "";
}

KColorOp KParseColorOp(const KString& name)
{
    if (name.IsEmpty())
        return KColorOp::Alphablend;
    for (int32_t v = 0; v < KColorOpCount; ++v)
        if (KStringUtils::CompareNoCase(name, KString(kNames[v])) == 0)
            return KColorOp(v);
    KRaiseUntranslated(KFormatterRef(KTranslate("Invalid KColorOp identifier to parse ({0}).")).Arg(name).GetText(),
                       KException::BadArgument);
}
