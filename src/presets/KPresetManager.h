// The preset manager: every presettable object keeps its presets in one XML file named after its
// manager ("<name>presets.xml" in the user's maker folder), in folders ("Directory") of plain or
// compressed "preset" elements. KPresetManagerBase holds the data and the file routines that do
// not depend on the owner; KPresetManagerT<T> hands preset elements to its owner through
// KPresetOwnerTraits<T> and steps through, applies, adds, re-stores and randomises presets.
//
// Presets files are read and written on the user-interface thread (or a worker), never on the
// audio thread. Owners that apply a preset take their own locks in the order settings, editor,
// processing; the manager takes none.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/KEvent.h"
#include "core/KException.h"
#include "core/KList.h"
#include "core/KSharedRandom.h"
#include "core/KString.h"
#include "io/KXMLItem.h"
#include "plugin/KPlugin.h"

// One folder of the preset tree.
struct KPresetFolderNode
{
    KPresetFolderNode* parent = nullptr;
    int32_t level = 0;
    KOwnedList<KPresetFolderNode> children;  // in document order
    KString name;
    KXMLItem* element = nullptr;  // the element the node was loaded from; not owned
};

// What a manager re-lays out after an applied preset (the owner's control); the window layer
// implements it.
class KPresetLayoutTarget
{
public:
    virtual ~KPresetLayoutTarget();
    // [user-interface]
    virtual void UpdateLayout() = 0;
};

// Asks for the name of a new preset and writes it into the element as "name"; false when the
// user cancelled. The window layer installs the modal prompt; without one, the name offered is
// "Preset " followed by count + 1.
using KPresetNamePrompt = bool (*)(KXMLItem& preset, int32_t count, KObject* control);
// [user-interface] Installs a prompt (null: the built-in offer); returns the previous one.
KPresetNamePrompt KSetPresetNamePrompt(KPresetNamePrompt prompt);
// [user-interface] The installed prompt, with keepName answering true at once.
bool KPromptNewPresetName(KXMLItem& preset, int32_t count, KObject* control, bool keepName);

class KPresetManagerBase : public KEventTarget, public KRandomPresetSource
{
public:
    static constexpr int32_t DefaultExchangeInterval = 7;  // days

    KPresetManagerBase() = default;
    // Deletes the preset window when it owns it.
    ~KPresetManagerBase() override;
    KPresetManagerBase(const KPresetManagerBase&) = delete;
    KPresetManagerBase& operator=(const KPresetManagerBase&) = delete;

    // [user-interface] Mixes a random preset for the owner (or the manager's own owner when
    // null). Nothing here: a manager without an owner type changes nothing.
    void Randomize(void* presetOwner) override;
    // [user-interface]
    void RandomizeOwner() override { Randomize(owner); }

    // ------------------------------------------------------------ the presets file
    // The name followed by "presets.xml".
    KString GetPresetsFileName() const;
    // The name followed by "presets": the root of a file the manager creates.
    KString GetRootName() const;
    // [user-interface | worker] The presets file in the user's maker folder. A file of the same
    // name directly in the application-data folder (the older place) is merged into it (or moved
    // there when there is no presets file yet) and deleted. A failed merge leaves both files as
    // they are and is reported; the path is returned in every case.
    KString GetPresetsFilePath();
    // [user-interface | worker] Reads the presets file into the tree (renamed to the root name when
    // read). False when there is no file; raises when one exists and cannot be read.
    bool LoadPresetsFile(KXMLItem& tree);
    // [user-interface | worker] Compresses the tree when asked, then writes it through a temporary
    // file renamed over the old one, making the maker folder first.
    void SavePresetsFile(KXMLItem& tree, bool compress);
    // [user-interface | worker] When the presets file does not exist yet and the built-in document
    // holds presets, the file is made from them (each marked with "ExchangeIndex" 0, so they are
    // never offered to the exchange); the number of presets written.
    int32_t MergeBuiltInPresets(const KXMLItem& builtIn);

    // ------------------------------------------------------------ tree routines
    // Appends the "preset" children of the element, then those of every "Directory" child,
    // depth first (the presets of a folder before those of its sub-folders).
    static void CollectPresets(const KXMLItem& element, KList<KXMLItem*>& list);
    // True for a "preset" that carries "compressed" (whatever its value).
    static bool IsCompressed(const KXMLItem& preset);
    // Compresses every plain named "preset" below the root in place; presets without "name" stay
    // plain. The number compressed.
    static int32_t CompressPresets(KXMLItem& root);
    // The output becomes the plain preset: the payload of a compressed one, a copy otherwise.
    // Raises a KException when the payload is damaged or inflates past the XML limit.
    static void ExpandPreset(const KXMLItem& preset, KXMLItem& output);
    // Merges the source file into the target file, saving the target (not compressed) when
    // something was added. Raises when either file is missing or cannot be read; nothing is
    // written then.
    static int32_t MergePresetFiles(const KString& targetPath, const KString& sourcePath, int32_t exchangeIndex);
    // Adds the source presets whose names (without regard to case) the target folder lacks, and
    // merges folders of the same name; the number of presets added.
    static int32_t MergePresets(KXMLItem& target, const KXMLItem& source, int32_t exchangeIndex);
    // Sets "ExchangeIndex" to the text on every preset below the element (force) or on those
    // without one; the number set.
    static int32_t MarkExchangePresets(KXMLItem& element, bool force, const KString& text);
    // Builds the folder nodes of the "Directory" elements below the element into the node.
    static void LoadDirectoryTree(KPresetFolderNode& node, KXMLItem& element);
    // The display name: "name", "Unnamed preset" when it is empty (control characters shown as
    // spaces); false without "name".
    static bool GetPresetName(const KXMLItem& preset, KString& content);

    // ------------------------------------------------------------ fields
    KString name;  // the stem of the presets file name, set by the owner
    void* owner = nullptr;
    KPresetLayoutTarget* layoutControl = nullptr;  // not owned
    KString exchangeURL;
    int32_t exchangeInterval = DefaultExchangeInterval;
    KEvent<KOnNotifyParams> changeEvent;  // posted after an applied preset, the owner as sender
    KObject* randomButton = nullptr;      // not owned
    int32_t currentPresetIndex = 0;
    KObject* presetWindow = nullptr;  // made by the window layer on first use
    bool ownsWindow = true;

protected:
    // Posts the change event and re-lays out the layout control.
    void NotifyApplied(KObject* sender);
    // LoadPresetsFile and CollectPresets; false when the file is missing or cannot be read.
    bool TryCollect(KXMLItem& tree, KList<KXMLItem*>& list);
};

// How a manager reaches its owner. The owner type offers
//   bool LoadPreset(KXMLItem& preset, KObject* control)   (preset already expanded)
//   bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
// or the owner's subsystem specialises this template. LoadCounts: whether a false load means
// that nothing was applied.
template <class T>
struct KPresetOwnerTraits
{
    static constexpr bool LoadCounts = false;
    static bool Load(T& owner, KXMLItem& preset, KObject* control) { return owner.LoadPreset(preset, control); }
    static bool Store(T& owner, KXMLItem& preset, int32_t count, KObject* control, bool keepName)
    {
        return owner.StorePreset(preset, count, control, keepName);
    }
};

// The manager of one owner type.
template <class T>
class KPresetManagerT : public KPresetManagerBase
{
    using Traits = KPresetOwnerTraits<T>;

public:
    T* GetOwner() const { return static_cast<T*>(owner); }

    // [user-interface] Expands a compressed preset and hands it to the owner; then the change
    // event and the layout. False when the owner refused it (owners whose load counts).
    bool ApplyPreset(const KXMLItem& preset, KObject* control)
    {
        T* target = GetOwner();
        if (target == nullptr)
            return false;
        bool applied = true;
        if (IsCompressed(preset))
        {
            KXMLItem plain;
            ExpandPreset(preset, plain);
            applied = Traits::Load(*target, plain, control);
        }
        else
        {
            // The owner reads the element; a copy keeps the caller's tree as it was.
            KXMLItem copy;
            copy.Assign(preset);
            applied = Traits::Load(*target, copy, control);
        }
        if (Traits::LoadCounts && !applied)
            return false;
        NotifyApplied(SenderOf(target));
        return true;
    }

    // [user-interface] The preset at the current index plus the step, wrapping around; false
    // when the file cannot be read or holds no preset (the index then stays).
    bool StepPreset(KObject* control, int32_t step)
    {
        KXMLItem tree;
        KList<KXMLItem*> list;
        if (!TryCollect(tree, list))
            return false;
        const int64_t count = list.Count();
        int64_t i = static_cast<int64_t>(step) + currentPresetIndex;
        if (i < 0)
            i += 100 * count;
        if (i < 0)
            i = 0;
        i %= count;
        // Whether the owner took it or not, the step has happened.
        ApplyPreset(*list[static_cast<int32_t>(i)], control);
        currentPresetIndex = static_cast<int32_t>(i);
        return true;
    }
    // [user-interface]
    bool OnPresetNext(KObject* control) { return StepPreset(control, +1); }
    bool OnPresetPrevious(KObject* control) { return StepPreset(control, -1); }

    // [user-interface] A preset drawn from the shared random generator.
    bool ApplyRandomPreset(KObject* control)
    {
        KXMLItem tree;
        KList<KXMLItem*> list;
        if (!TryCollect(tree, list))
            return false;
        const uint32_t index = (KSharedRandom::Advance() >> 16) % static_cast<uint32_t>(list.Count());
        ApplyPreset(*list[static_cast<int32_t>(index)], control);
        currentPresetIndex = static_cast<int32_t>(index);
        return true;
    }

    // [user-interface] The number of presets in the file; 0 when it cannot be read.
    int32_t CountPresets()
    {
        KXMLItem tree;
        KList<KXMLItem*> list;
        return TryCollect(tree, list) ? list.Count() : 0;
    }

    // [user-interface] The preset at the index; false when the index lies outside the presets.
    bool ApplyPresetByIndex(KObject* control, int32_t index)
    {
        KXMLItem tree;
        KList<KXMLItem*> list;
        if (!TryCollect(tree, list) || index < 0 || index >= list.Count())
            return false;
        ApplyPreset(*list[index], control);
        currentPresetIndex = index;
        return true;
    }

    // [user-interface] Writes the owner's settings into the current preset (its place and name
    // stay) and saves the file; false when the file cannot be read or the index lies outside it.
    bool StoreCurrentPreset(KObject* control)
    {
        T* target = GetOwner();
        KXMLItem tree;
        KList<KXMLItem*> list;
        if (target == nullptr || !TryCollect(tree, list))
            return false;
        if (currentPresetIndex < 0 || currentPresetIndex >= list.Count())
            return false;
        KXMLItem& preset = *list[currentPresetIndex];
        preset.RemoveAllSubItems();
        preset.SetText(KString());
        preset.RemoveAttribute(KString("compressed"));
        Traits::Store(*target, preset, list.Count(), control, true);
        SavePresetsFile(tree, true);
        return true;
    }

    // [user-interface] Appends a preset with the owner's settings (its store names it) and saves
    // the file. A missing file starts a new one; one that cannot be read raises and is kept as it
    // is. False when the store was cancelled.
    bool AddNewPreset()
    {
        T* target = GetOwner();
        if (target == nullptr)
            return false;
        KXMLItem tree(GetRootName());
        LoadPresetsFile(tree);
        KXMLItem* preset = tree.AddSubItem(KString("preset"));
        if (!Traits::Store(*target, *preset, 0, nullptr, false))
            return false;
        SavePresetsFile(tree, true);
        return true;
    }

    // [user-interface] Mixes presets of the file into random settings for the owner (Random
    // buttons, the plug-in's random settings): 0 when nothing was applied, else the number of
    // candidate presets, squared when the "Randomizer Multi" folder was used. The file is only
    // read; the current preset index stays.
    int32_t Randomize() { return RandomizeFor(GetOwner()); }
    void Randomize(void* presetOwner) override
    {
        RandomizeFor(presetOwner != nullptr ? static_cast<T*>(presetOwner) : GetOwner());
    }

private:
    static KObject* SenderOf(T* target)
    {
        if constexpr (std::is_base_of_v<KObject, T>)
            return target;
        else
            return nullptr;
    }

    int32_t RandomizeFor(T* target)
    {
        if (target == nullptr)
            return 0;
        KXMLItem tree;
        try
        {
            if (!LoadPresetsFile(tree))
                return 0;
        }
        catch (const KException&)
        {
            return 0;
        }
        const KString directory("Directory");
        const KString folderName("Name");
        KXMLItem* single = tree.FindSubItemByAttribute(directory, folderName, KString("Randomizer"));
        KXMLItem* multi = nullptr;
        if (single == nullptr || KSharedRandom::DrawBit() == 1)
            multi = tree.FindSubItemByAttribute(directory, folderName, KString("Randomizer Multi"));
        const bool multiMode = multi != nullptr;
        const KXMLItem& source = multiMode ? *multi : (single != nullptr ? *single : tree);

        KList<KXMLItem*> candidates;
        CollectPresets(source, candidates);
        const int32_t count = candidates.Count();
        if (count <= 1)
            return 0;
        int32_t mixed = 0;
        if (multiMode)
            mixed = std::min(count / 2, 8);
        else
            mixed = std::clamp(static_cast<int32_t>(std::pow(static_cast<double>(count), 0.3333)), 1, 5);

        auto draw = [&]() -> KXMLItem* {
            const uint32_t index = (KSharedRandom::Advance() >> 16) % static_cast<uint32_t>(candidates.Count());
            return candidates.Take(static_cast<int32_t>(index));
        };
        KXMLItem base;
        ExpandPreset(*draw(), base);
        for (int32_t n = 0; n < mixed; ++n)
        {
            KXMLItem other;
            ExpandPreset(*draw(), other);
            base.RandomCrossover(other, true);
        }
        base.ObtainSubItem(KString("ActivePreset"))->SetAttribute(KString("Edit"), KString("1"));
        if (!Traits::Load(*target, base, nullptr) && Traits::LoadCounts)
            return 0;
        NotifyApplied(SenderOf(target));
        return multiMode ? count * count : count;
    }
};
