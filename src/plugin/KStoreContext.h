// The store protocol's shared routines. Every store routine of the system
// serves both directions through one KXMLStorage: in store mode (storing != 0)
// it writes its fields into the current element, in load mode it reads the
// same names back. These are the routines several of them share: values as
// one attribute each, flag and float arrays (written as attributes, read from
// a child's "value" attribute in preference), and lists of records kept as
// child elements.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KList.h"
#include "core/KString.h"
#include "io/KXMLItem.h"

class KStorable;

// Store mode: value.Store(current element); load mode: value.Load(it).
void KStoreValue(KXMLStorage& storage, KStorable& value);

// 16 one-byte flags as the attributes prefix + (first + i). Store: a flag
// equal to the default (both zero or both non-zero) removes its attribute,
// any other is written as the decimal byte. Load: a child of that name gives
// its required "value" attribute, else the attribute's text, else the flag
// becomes the default; the text is read as a decimal integer, low byte kept.
// A child without "value" raises "Could not find required attribute ({0}).".
void KStoreFlags(KXMLStorage& storage, uint8_t* flags, const KString& prefix, int first, uint8_t defaultFlag);
// The same for count flags; nothing when count <= 0.
void KStoreFlagArray(KXMLStorage& storage, uint8_t* flags, int count, const KString& prefix, int first,
                     uint8_t defaultFlag);

// Floats as attributes prefix + (first + i) with six decimals. Load: a
// child's required "value", else the attribute, else 0 (never the previous
// value). The first form covers 32 entries.
void KStoreFloatArray(KXMLStorage& storage, float* values, const KString& prefix, int first);
void KStoreFloatArray(KXMLStorage& storage, float* values, int count, const KString& prefix, int first);

// The name of array entry i: prefix followed by the decimal text of first + i.
KString KStoreEntryName(const KString& prefix, int64_t number);

// A list of records as child elements named childName; each record has a
// store routine `void Store(KXMLStorage&)` serving both directions. Store:
// one new child per record, in order. Load: the list is emptied first when
// clear is set, then one default-made record per child of that name, in
// document order, appended.
template <class Record, int ExactUpTo>
void KStoreList(KXMLStorage& storage, KList<Record*, ExactUpTo, true>& list, const KString& childName, bool clear)
{
    KXMLItem* current = storage.GetCurrentItem();
    if (!current)
        return;
    if (storage.IsStoring())
    {
        for (int i = 0; i < list.Count(); ++i)
        {
            KXMLStorage child(current->AddSubItem(childName), storage.storing);
            list[i]->Store(child);
        }
        return;
    }
    if (clear)
        list.Clear();
    KXMLItem::Iterator children(current, childName);
    while (KXMLItem* item = children.Next())
    {
        auto record = std::make_unique<Record>();
        KXMLStorage child(item, 0);
        record->Store(child);
        list.Add(record.release());
    }
}
