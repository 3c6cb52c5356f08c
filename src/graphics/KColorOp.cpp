/*
 * Turns colour operations into their names and back through one table. A name's position is the
 * operation's number, so the table must keep the order of the enumeration; the lookup index is
 * built from the same table.
 */
#include "graphics/KColorOp.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KKeywordIndex.h"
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
constinit const KKeywordIndex<KColorOpCount> kIndex(kNames);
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
    const int value = kIndex.Lookup(name);
    // Lookup's 0 is accepted only if the text really is the first name: "none" passes and gives
    // None, while an unknown word that comes back as 0 raises.
    if (value == 0 && KStringUtils::CompareNoCase(name, KString::FromLiteral(kNames[0])) != 0)
        KRaiseUntranslated(
            KFormatterRef(KTranslate("Invalid KColorOp identifier to parse ({0}).")).Arg(name).GetText());
    return KColorOp(value);
}
