// The preset manager as the plug-in model sees it: a name (the product name), an owner, an
// optional parent window, the root of the preset folder tree, and the operation that loads a
// random preset of an owner. The preset subsystem builds the managers' files, windows and
// exchange on top of this.
#pragma once

#include <cstdint>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KString.h"
#include "plugin/KPlugin.h"

class KXMLItem;

// One folder of the preset tree.
struct KPresetFolderNode
{
    KPresetFolderNode* parent = nullptr;
    int32_t level = 0;
    KOwnedList<KPresetFolderNode> children;  // in document order
    KString name;
    KXMLItem* element = nullptr;  // the "Directory" element it was read from; not owned
};

class KPresetManagerBase : public KEventTarget, public KRandomPresetSource
{
public:
    KPresetManagerBase() = default;
    ~KPresetManagerBase() override;
    KPresetManagerBase(const KPresetManagerBase&) = delete;
    KPresetManagerBase& operator=(const KPresetManagerBase&) = delete;

    // [user-interface] Loads a random preset of the owner (presets of the "Randomizer"
    // directory are crossed in). Nothing here: a manager without presets changes nothing.
    void Randomize(void* presetOwner) override;
    // [user-interface] The random preset of the manager's own owner.
    void RandomizeOwner() override { Randomize(owner); }

    KString name;           // the product name; also the presets file's base name
    void* owner = nullptr;  // the object whose settings the presets hold
    KObject* parentWindow = nullptr;
    KPresetFolderNode root;
};

// The manager of one presettable type.
template <class T>
class KPresetManagerT : public KPresetManagerBase
{
public:
    T* managedObject = nullptr;
};
