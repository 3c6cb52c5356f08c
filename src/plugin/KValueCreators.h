// Value creators: the user-interface loader builds values from XML
// descriptions whose "type" attribute names the class ("frequency",
// "checkboxstate", ...). One creator per type name makes the value with its
// default variable and range and lets it read the rest of its description.
//
// The creators form one constant table, sorted by name and searched by
// binary search; it is complete before any code runs and never changes.
#pragma once

#include "core/KString.h"
#include "plugin/KValue.h"

class KXMLItem;

class KValueCreator
{
public:
    constexpr KValueCreator() = default;
    virtual ~KValueCreator() = default;
    KValueCreator(const KValueCreator&) = delete;
    KValueCreator& operator=(const KValueCreator&) = delete;

    // A new value that has read its description from the element; the caller
    // owns it. Raises what the value's LoadDescription raises.
    virtual KValue* Create(const KXMLItem& element) const = 0;
};

// The creator of value class T: Make builds it as the creator table says.
template <class T>
class KValueCreatorFor final : public KValueCreator
{
public:
    using MakeFunction = T* (*)();
    constexpr explicit KValueCreatorFor(MakeFunction make) : make_(make) {}

    KValue* Create(const KXMLItem& element) const override;

private:
    MakeFunction make_;
};

// The creator registered under a type name (compared without regard to
// case), or null.
const KValueCreator* KFindValueCreator(const KString& typeName);

// Reads the element's required "type" attribute ("Could not find required
// attribute ({0})." when it is missing) and returns the new value of that
// type, or null for a type no creator has. The caller owns the value.
KValue* KCreateValueFromDescription(const KXMLItem& element);

// The registered type names, in table order (for listings and tests).
int KValueCreatorCount();
KString KValueCreatorName(int index);
