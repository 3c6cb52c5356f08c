/*
 * Moves flags and floats between memory and the storage's current element, one entry per name
 * built from a prefix and a number. The direction is chosen inside each loop, so storing and
 * loading use the same names. Without a current element the arrays are left untouched and do not
 * even receive their defaults.
 */
#include "plugin/KStoreContext.h"

#include "core/KStringUtils.h"
#include "plugin/KValue.h"
#include "plugin/KValueNumber.h"

namespace
{
// The text of an entry in load mode: a child's required "value" first, then
// the attribute; false when neither is there.
bool EntryText(const KXMLItem& element, const KString& entryName, KString& text)
{
    // A child hides an attribute of the same name. If it lacks "value" the call raises instead of
    // falling back to the attribute, and array entries already loaded keep their new values.
    if (const KXMLItem* child = element.FindSubItem(entryName))
    {
        text = child->GetRequiredAttribute("value");
        return true;
    }
    int index = element.FindAttribute(entryName);
    if (index < 0)
        return false;
    text = element.GetAttributeAt(index).value;
    return true;
}
}  // namespace

KString KStoreEntryName(const KString& prefix, int64_t number)
{
    KString entryName = prefix;
    entryName.Append(KStringUtils::IntToText(number));
    return entryName;
}

void KStoreValue(KXMLStorage& storage, KStorable& value)
{
    KXMLItem* current = storage.GetCurrentItem();
    if (!current)
        return;
    if (storage.IsStoring())
        value.Store(*current);
    else
        value.Load(*current);
}

void KStoreFlags(KXMLStorage& storage, uint8_t* flags, const KString& prefix, int first, uint8_t defaultFlag)
{
    KStoreFlagArray(storage, flags, 16, prefix, first, defaultFlag);
}

void KStoreFlagArray(KXMLStorage& storage, uint8_t* flags, int count, const KString& prefix, int first,
                     uint8_t defaultFlag)
{
    KXMLItem* current = storage.GetCurrentItem();
    if (!current || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Widening before the addition keeps a large first from overflowing int. With prefix "F"
        // and first 3, entry 2 is named "F5".
        KString entryName = KStoreEntryName(prefix, static_cast<int64_t>(first) + i);
        if (storage.IsStoring())
        {
            // Only zero against non-zero is compared: with default 1, a flag of 2 counts as equal
            // and loads back as 1. Removing the attribute also clears a value left by an earlier
            // store.
            if ((flags[i] != 0) == (defaultFlag != 0))
                current->RemoveAttribute(entryName);
            else
                current->SetAttributeInt(entryName, flags[i]);
            continue;
        }
        KString text;
        // Keeping the low byte turns "257" into 1 and "-1" into 255.
        if (EntryText(*current, entryName, text))
            flags[i] = static_cast<uint8_t>(KStringUtils::TextToInt64(text) & 0xFF);
        else
            flags[i] = defaultFlag;
    }
}

void KStoreFloatArray(KXMLStorage& storage, float* values, const KString& prefix, int first)
{
    KStoreFloatArray(storage, values, 32, prefix, first);
}

void KStoreFloatArray(KXMLStorage& storage, float* values, int count, const KString& prefix, int first)
{
    KXMLItem* current = storage.GetCurrentItem();
    if (!current || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        KString entryName = KStoreEntryName(prefix, static_cast<int64_t>(first) + i);
        if (storage.IsStoring())
        {
            // Unlike flags, floats are written whatever their value, zero included.
            current->SetAttributeFloat(entryName, values[i]);
            continue;
        }
        KString text;
        EntryText(*current, entryName, text);                                    // absent: the empty text, read as 0
        values[i] = KNumberFromDouble<float>(KStringUtils::TextToDouble(text));  // out of range: infinity
    }
}
