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
#include "plugin/KContentData.h"
#include "plugin/KPlugin.h"

class KPresetWindow;
class KPresetTreeNode;
class KCaptionButton;
class KControl;
template <class T>
struct KOnItemParams;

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

    // ------------------------------------------------------------ the owner's preset operations
    // KPresetManagerT<T> implements them through KPresetOwnerTraits<T>; a manager without an owner
    // type lists presets by name and stores and loads nothing.
    // [user-interface] The row of a preset in the preset window's list and in the preset menu;
    // false when the preset is not listed. Here the standard form (FillStandardPresetName).
    virtual bool GetOwnerPresetName(const KXMLItem& preset, KContentDataRef& content, KObject* control);
    // [user-interface] The owner writes its state into the plain element, asking for a name unless
    // replace is set; false when cancelled, when it has nothing to store, or without an owner.
    virtual bool StoreOwnerPreset(KXMLItem& preset, int32_t rowCount, KObject* control, bool replace);
    // [user-interface] The owner reads a plain (expanded) element; false when nothing was applied.
    bool LoadOwnerPreset(KXMLItem& plain, KObject* control) { return LoadInto(owner, plain, control); }
    // "name" as a one-line text, "Unnamed preset" for an empty one; false without "name".
    static bool FillStandardPresetName(const KXMLItem& preset, KContentDataRef& content);

    // ------------------------------------------------------------ names
    // Names of presets and folders typed by the user: false for one that holds "..", "/", "\" or
    // a control character, which could not be told from a path or shown in one line.
    static bool IsAcceptableName(const KString& name);
    // What a prompt shows before it asks again for a refused name.
    static KString RefusedNameMessage();
    // Whether something exists at the path: a missing presets file is not a damaged one.
    static bool PresetsFileExists(const KString& path);

    // ------------------------------------------------------------ applying and storing presets
    // [user-interface] Expands a compressed preset and hands it to the owner; then the change
    // event and the layout. False when the owner refused it (owners whose load counts). The
    // caller's element is never changed.
    bool ApplyPreset(const KXMLItem& preset, KObject* control);
    // [user-interface] The preset at the current index plus the step, wrapping around; false
    // when the file cannot be read or holds no preset (the index then stays).
    bool StepPreset(KObject* control, int32_t step);
    // [user-interface]
    bool OnPresetNext(KObject* control) { return StepPreset(control, +1); }
    bool OnPresetPrevious(KObject* control) { return StepPreset(control, -1); }
    // [user-interface] A preset drawn from the shared random generator: (x >> 16) mod count.
    bool ApplyRandomPreset(KObject* control);
    bool LoadRandomPreset(KObject* control) { return ApplyRandomPreset(control); }
    // [user-interface] The number of presets in the file; 0 when it cannot be read.
    int32_t CountPresets();
    // [user-interface] The preset at the index; false when the index lies outside the presets.
    bool ApplyPresetByIndex(KObject* control, int32_t index);
    // [user-interface] Writes the owner's settings into the current preset (its place and name
    // stay) and saves the file; false, writing nothing, when the file cannot be read, the index
    // lies outside it or the owner has nothing to store.
    bool StoreCurrentPreset(KObject* control);
    // [user-interface] Appends a preset with the owner's settings (its store names it) at the top
    // level and saves the file. A missing file starts a new one; one that cannot be read raises
    // and is kept as it is. False when the store was cancelled.
    bool AddNewPreset();
    void AddPreset() { AddNewPreset(); }

    // [user-interface] Mixes presets of the file into random settings for the owner (Random
    // buttons, the plug-in's random settings): 0 when nothing was applied, else the number of
    // candidate presets, squared when the "Randomizer Multi" folder was used. The file is only
    // read; the current preset index stays.
    int32_t Randomize() { return RandomizeFor(owner); }
    // [user-interface] The same for another owner of the manager's type (null: the manager's).
    void Randomize(void* presetOwner) override { RandomizeFor(presetOwner != nullptr ? presetOwner : owner); }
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

    // ------------------------------------------------------------ the online preset exchange
    // [user-interface] Exchanges presets with the exchange page url under a progress window over
    // parent (KPresetExchange.cpp): the number of presets added to the presets file.
    int32_t OnlineExchange(const KString& url, KControl* parent);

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

    // The preset window the manager opened last (null before the first).
    KPresetWindow* GetPresetWindow() const;

    // ---- preset window, menu and bar
    // Row ids of the preset menu: the listed presets take 0 up to below EditCommand.
    static constexpr int32_t EditCommand = 100000;
    static constexpr int32_t AddCommand = 100001;
    static constexpr int32_t CloseCommand = -1;
    // [user-interface] A new preset window over the control, shown without a modal loop; the old
    // one goes only once the new one is built (a constructor that raises leaves it). The new window.
    KPresetWindow* OpenPresetWindow(KControl* control);
    // [user-interface] The top-level presets of the file, then "Add", "Edit" and "Close", as a
    // modal popup over the control; a chosen preset is applied, "Add" stores a new one. True asks
    // the caller to open the full editor: "Edit", or a presets file that is missing or unreadable
    // (no menu is shown then).
    bool CreatePresetMenu(KControl* control, const KString& editorHelp, const KString& closeHelp);
    // [user-interface] The preset bar in the control's caption: "presetbutton" (with the caption
    // "Presets" when full), and when full "presetprevious" and "presetnext"; the last one added
    // carries KCaptionButton::FlagLast. withMenu: the presets button shows the preset menu. The
    // presets button, also kept in presetButton.
    KCaptionButton* CreatePresetBar(KControl* control, bool full, bool withMenu);
    // [user-interface] The "Random" caption button of the control (kept in randomButton).
    KCaptionButton* CreateRandomButton(KControl* control);
    // Click handlers of the bar, bound with the manager as target; each [user-interface]. The
    // record's sender is the control of the caption.
    void OnPresetButton(KOnItemParams<KCaptionButton*>* params);
    void OnPreviousPreset(KOnItemParams<KCaptionButton*>* params);
    void OnNextPreset(KOnItemParams<KCaptionButton*>* params);
    void OnPresetMenuButton(KOnItemParams<KCaptionButton*>* params);
    void OnRandomButton(KOnItemParams<KCaptionButton*>* params);
    KCaptionButton* presetButton = nullptr;  // not owned: the control's caption list holds it

    // ------------------------------------------------------------ fields
    KString name;  // the stem of the presets file name, set by the owner
    void* owner = nullptr;
    KPresetLayoutTarget* layoutControl = nullptr;  // not owned
    KString exchangeURL;
    int32_t exchangeInterval = DefaultExchangeInterval;
    KEvent<KOnNotifyParams> changeEvent;  // posted after an applied preset, the owner as sender
    KObject* randomButton = nullptr;      // not owned
    int32_t currentPresetIndex = 0;
    KObject* presetWindow = nullptr;  // a KPresetWindow, made on first use
    bool ownsWindow = true;

protected:
    // The owner's load of a plain element for the target (an owner of the manager's type):
    // whether something was applied. Nothing here.
    virtual bool LoadInto(void* target, KXMLItem& plain, KObject* control);
    // The owner's store into the element for the target. Nothing here.
    virtual bool StoreFrom(void* target, KXMLItem& preset, int32_t rowCount, KObject* control, bool replace);
    // The sender of the change event for the target: the owner when it is an object.
    virtual KObject* SenderOf(void* target) const;
    // Posts the change event and re-lays out the layout control.
    void NotifyApplied(KObject* sender);
    // LoadPresetsFile and CollectPresets; false when the file is missing or cannot be read.
    bool TryCollect(KXMLItem& tree, KList<KXMLItem*>& list);

private:
    int32_t RandomizeFor(void* target);
};

// How a manager reaches its owner. The owner type offers
//   bool LoadPreset(KXMLItem& preset, KObject* control)   (preset already expanded)
//   bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
// or the owner's subsystem specialises this template. LoadCounts: whether a false load means
// that nothing was applied. A specialisation may add
//   static bool Name(T& owner, const KXMLItem& preset, KContentDataRef& content, KObject* control)
// for owners whose rows show a picture of the preset instead of its name.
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

// The manager of one owner type: the base does the work, the owner type only decides how a
// preset reaches its owner and how its row looks. The preset window and its folder tree are the
// same for every owner type.
template <class T>
class KPresetManagerT : public KPresetManagerBase
{
    using Traits = KPresetOwnerTraits<T>;

public:
    using PresetWindow = KPresetWindow;
    using PresetTree = KPresetTreeNode;

    T* GetOwner() const { return static_cast<T*>(owner); }

    bool GetOwnerPresetName(const KXMLItem& preset, KContentDataRef& content, KObject* control) override
    {
        if constexpr (requires(T & o, const KXMLItem& p, KContentDataRef& c, KObject* k) { Traits::Name(o, p, c, k); })
        {
            T* target = GetOwner();
            return target != nullptr && Traits::Name(*target, preset, content, control);
        }
        else
            return KPresetManagerBase::GetOwnerPresetName(preset, content, control);
    }

protected:
    bool LoadInto(void* target, KXMLItem& plain, KObject* control) override
    {
        if (target == nullptr)
            return false;
        const bool loaded = Traits::Load(*static_cast<T*>(target), plain, control);
        return loaded || !Traits::LoadCounts;
    }
    bool StoreFrom(void* target, KXMLItem& preset, int32_t rowCount, KObject* control, bool replace) override
    {
        return target != nullptr && Traits::Store(*static_cast<T*>(target), preset, rowCount, control, replace);
    }
    KObject* SenderOf(void* target) const override { return OwnerSender(static_cast<T*>(target)); }

public:
    // The owner as the change event's sender; an owner that is an object twice specialises it.
    static KObject* OwnerSender(T* target)
    {
        if constexpr (std::is_base_of_v<KObject, T>)
            return target;
        else
            return nullptr;
    }
};
